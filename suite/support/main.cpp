// cvdSupport, the support centre: its main window, until that is closed.
#include <QApplication>

#include "platform/registry/registry.h"
#include "suite/common/support_settings.h"
#include "suite/support/frm_cvd_support.h"
#include "ui/widgets/cursor.h"
#include "ui/widgets/single_instance.h"

int main(int argc, char** argv) {
  // Qt needs the QApplication before any widget, so it is built first and, as locals are destroyed
  // in reverse order, goes last.
  QApplication app(argc, argv);
  using namespace cvd::support;
  cvd::ui::StandardServices services;
  cvd::ui::SingleInstance instance("cvdSupport");
  // When the claim fails, the program ends here with exit code 0, before it opens the registry or
  // builds a window.
  if (!cvd::ui::ClaimOrActivatePrevious(
          instance, services.services().prompt,
          {kSupportTitle, cvd::ui::AlreadyRunningText(kSupportTitle), cvd::ui::Icon::Warning}))
    return 0;
  cvd::reg::Registry& registry = cvd::reg::Registry::Machine();
  WizardState state;
  SystemFacts facts;
  // The composer is waited for with the window painting, but taking no input meanwhile.
  DesktopMailer mailer(services.services().launcher, cvd::ui::kMailComposer, {},
                       cvd::ui::PaintMeanwhile);
  // The context refers to state, facts and mailer instead of copying them, so they are declared
  // above it and outlive the window.
  SupportContext context{state,
                         registry,
                         services.services(),
                         facts,
                         mailer,
                         cvd::suite::SupportMailAddress(registry),
                         QCoreApplication::applicationDirPath().toStdString(),
                         ChooseSaveFile};
  FrmCvdSupport window(context);
  // The handler holds the window by reference, so it can be registered only once the window
  // exists.
  instance.onActivate([&window] { return cvd::ui::ShowInFront(window); });
  window.show();
  return app.exec();
}
