/*
 * Builds a fixed-size, frameless window centred on the primary screen and paints its gradient,
 * picture and two lines of text by hand.
 */
#include "console/shell/frm_splash.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include "console/common/console_pictures.h"

namespace cvd::console {

FrmSplash::FrmSplash()
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  setObjectName("frmSplash");
  setFixedSize(420, 200);
  // Needs the size set above: on a 1920 by 1080 screen at the origin, (959, 539) minus (209, 99)
  // puts the corner at (750, 440).
  if (QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->geometry().center() - rect().center());
}

void FrmSplash::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient back(0, 0, 0, height());
  back.setColorAt(0, QColor(235, 242, 252));
  back.setColorAt(1, QColor(190, 210, 238));
  p.fillRect(rect(), back);
  p.setPen(QColor(40, 90, 170));
  // drawRect reaches one pixel beyond the given width and height, so without the -1 the right and
  // bottom edges would be cut off.
  p.drawRect(rect().adjusted(0, 0, -1, -1));
  p.drawPixmap(24, 52, ProductPicture(96));
  QFont title = font();
  title.setPixelSize(24);
  title.setBold(true);
  p.setFont(title);
  p.setPen(QColor(15, 40, 95));
  p.drawText(QRect(136, 60, width() - 150, 40), Qt::AlignLeft | Qt::AlignVCenter, "Kestrion");
  QFont subtitle = font();
  subtitle.setPixelSize(16);
  p.setFont(subtitle);
  p.drawText(QRect(136, 100, width() - 150, 30), Qt::AlignLeft | Qt::AlignVCenter,
             "Manager Console");
}

}  // namespace cvd::console
