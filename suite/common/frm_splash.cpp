#include "suite/common/frm_splash.h"

#include <QGuiApplication>
#include <QScreen>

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
  repaint();
}

}  // namespace cvd::suite
