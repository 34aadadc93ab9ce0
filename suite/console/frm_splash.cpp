/*
 * Builds a frameless window at the centre of the primary screen and paints it without waiting for
 * events.
 */
#include "suite/console/frm_splash.h"

#include <QGuiApplication>
#include <QScreen>

#include "suite/console/ui_frm_splash.h"

namespace cvd::suite {

FrmSplash::FrmSplash()
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      ui_(std::make_unique<Ui::FrmSplash>()) {
  ui_->setupUi(this);
  // A QWidget subclass does not draw its style sheet background without this attribute.
  setAttribute(Qt::WA_StyledBackground);
  setFixedSize(size());
  if (QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->geometry().center() - rect().center());
}

FrmSplash::~FrmSplash() = default;

void FrmSplash::showNow() {
  show();
  raise();
  repaint();
}

}  // namespace cvd::suite
