#include "suite/common/frm_splash.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include "suite/common/ui_frm_splash.h"

namespace cvd::suite {

FrmSplash::FrmSplash(const QPixmap& picture, const QString& name)
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      ui_(std::make_unique<Ui::FrmSplash>()) {
  ui_->setupUi(this);
  ui_->picSplash->setPixmap(picture);
  ui_->picSubtitle->setText(name);
  setAttribute(Qt::WA_StyledBackground);
  setFixedSize(size());
  if (QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->geometry().center() - rect().center());
}

FrmSplash::~FrmSplash() = default;

void FrmSplash::showNow() {
  show();
  raise();
  // A window server maps the window a moment later: until it is there, a paint reaches no
  // screen, and start-up runs on without the event loop. So the map is waited for (a short
  // while at most, taking no input meanwhile) before the picture is drawn.
  QElapsedTimer waited;
  waited.start();
  while (windowHandle() && !windowHandle()->isExposed() && waited.elapsed() < 1000)
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
  paintNow();
}

void FrmSplash::paintNow() {
  repaint();
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace cvd::suite
