#include "suite/support/frm_cvd_support.h"

#include <QResizeEvent>
#include <QUrl>

#include "suite/common/frm_splash.h"
#include "suite/common/suite_icons.h"
#include "suite/support/frm_about.h"
#include "suite/support/ui_frm_cvd_support.h"
#include "suite/support/wizard_dialogs.h"
#include "ui/desktop_opener.h"
#include "ui/widgets/cursor.h"
#include "ui/widgets/twips.h"

// The pictures live in the static library of the windows, so they are registered by hand.
static void InitSupportPictures() { Q_INIT_RESOURCE(support_pictures); }

namespace cvd::support {

using namespace std::chrono_literals;

FrmCvdSupport::FrmCvdSupport(SupportContext& context, QWidget* parent)
    : QMainWindow(parent), ui_(std::make_unique<Ui::FrmCvdSupport>()), context_(context) {
  // The splash stands about a second while the window loads, painted after each pause.
  InitSupportPictures();
  suite::FrmSplash splash(QPixmap(":/suite/support/splash.png"), "Support Center");
  splash.showNow();
  for (int pause = 0; pause < 5; ++pause) {
    context_.services.clock.sleep(200ms);
    splash.paintNow();
  }
  ui_->setupUi(this);
  ui_->Start->setIcon(suite::BadgeIcon("!", QColor(0xC0, 0x39, 0x2B)));
  ui_->brwWebBrowser->setSource(
      QUrl::fromLocalFile(QString::fromStdString((context.programFolder / kStartPage).string())));
  connect(ui_->brwWebBrowser, &QTextBrowser::anchorClicked, this, &FrmCvdSupport::openLink);
  auto report = [this] { RunReportWizard(context_, this); };
  connect(ui_->mnureportProblem, &QAction::triggered, this, report);
  connect(ui_->Start, &QAction::triggered, this, report);
  connect(ui_->mnuAbout, &QAction::triggered, this, [this] {
    FrmAbout about(context_, this);
    context_.services.dialogs.run(about);
  });
  connect(ui_->mnuExit, &QAction::triggered, this, &QWidget::close);
  GetCurrentPositions();
}

FrmCvdSupport::~FrmCvdSupport() = default;

void FrmCvdSupport::GetCurrentPositions() {
  QRect place = ui_->brwWebBrowser->geometry();
  browser_ = {ui::PixelsToTwipsX(*this, place.x()), ui::PixelsToTwipsY(*this, place.y()),
              ui::PixelsToTwipsX(*this, place.width()), ui::PixelsToTwipsY(*this, place.height())};
  height_ = ui::PixelsToTwipsY(*this, frameGeometry().height());
  width_ = ui::PixelsToTwipsX(*this, frameGeometry().width());
}

void FrmCvdSupport::AutoScale() {
  if (height_ <= 0 || width_ <= 0) return;
  double hr = static_cast<double>(ui::PixelsToTwipsY(*this, frameGeometry().height())) / height_;
  double wr = static_cast<double>(ui::PixelsToTwipsX(*this, frameGeometry().width())) / width_;
  auto x = [this](double twips) { return ui::TwipsToPixelsX(*this, static_cast<int>(twips)); };
  auto y = [this](double twips) { return ui::TwipsToPixelsY(*this, static_cast<int>(twips)); };
  ui_->brwWebBrowser->setGeometry(x(browser_.Left * wr), y(browser_.Top * hr),
                                  x(browser_.Width * wr), y(browser_.Height * hr));
}

void FrmCvdSupport::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  AutoScale();
}

void FrmCvdSupport::openLink(const QUrl& url) {
  // Pages of the start page's own folder stay in the browser; the support site and mail
  // links go to the desktop's own programs.
  if (url.isLocalFile() || url.isRelative()) {
    ui_->brwWebBrowser->setSource(url);
    return;
  }
  const std::string address = url.toString().toStdString();
  ui::BusyCursor hourglass;
  // The opener is waited for with the window painting, but taking no input meanwhile.
  ui::OpenOrSay(context_.services.launcher, context_.services.prompt, kSupportTitle, address,
                ui::Opening::WebPage, ui::PaintMeanwhile);
}

}  // namespace cvd::support
