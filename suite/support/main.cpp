// cvdSupport, the support centre: its main window, until that is closed.
#include <QApplication>

#include "platform/registry/registry.h"
#include "suite/common/support_settings.h"
#include "suite/support/frm_cvd_support.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  using namespace cvd::support;
  cvd::ui::StandardServices services;
  cvd::reg::Registry& registry = cvd::reg::Registry::Machine();
  WizardState state;
  SystemFacts facts;
  // The composer is waited for with the window painting, but taking no input meanwhile.
  DesktopMailer mailer(kMailComposer, {},
                       [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); });
  SupportContext context{state,
                         registry,
                         services.services(),
                         facts,
                         mailer,
                         cvd::suite::SupportMailAddress(registry),
                         QCoreApplication::applicationDirPath().toStdString(),
                         ChooseSaveFile};
  FrmCvdSupport window(context);
  window.show();
  return app.exec();
}
