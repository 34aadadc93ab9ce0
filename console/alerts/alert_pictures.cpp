/*
 * Paints small vector pictures on a transparent 16 by 16 pixmap and hands them out as icons.
 * AlertIcon sets up the painter with smoothing and a thin dark pen, and the helper for the
 * requested picture then adds its own brush and shapes. Nothing is cached: each call paints a new
 * pixmap.
 */
#include "console/alerts/alert_pictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace cvd::alerts {

namespace {

void DrawSpeaker(QPainter& p) {
  p.setBrush(QColor(60, 60, 60));
  p.drawPolygon(QPolygonF({{2, 6}, {5, 6}, {9, 2}, {9, 14}, {5, 10}, {2, 10}}));
  p.setBrush(Qt::NoBrush);
  // Qt counts arc angles in sixteenths of a degree from three o'clock, so both waves run from -60
  // to +60 degrees and bulge to the right, away from the speaker.
  p.drawArc(QRectF(8, 4, 5, 8), -60 * 16, 120 * 16);
  p.drawArc(QRectF(8, 2, 7, 12), -60 * 16, 120 * 16);
}

void DrawEnvelope(QPainter& p) {
  p.setBrush(QColor(250, 240, 200));
  p.drawRect(QRectF(1.5, 3.5, 13, 9));
  p.drawPolyline(QPolygonF({{1.5, 3.5}, {8, 9}, {14.5, 3.5}}));
}

void DrawNote(QPainter& p) {
  p.setBrush(Qt::white);
  p.drawPolygon(QPolygonF({{3.5, 1.5}, {10.5, 1.5}, {13.5, 4.5}, {13.5, 14.5}, {3.5, 14.5}}));
  for (int y = 6; y <= 12; y += 3) p.drawLine(QPointF(5.5, y), QPointF(11.5, y));
}

void DrawProgram(QPainter& p) {
  p.setBrush(Qt::white);
  p.drawRect(QRectF(1.5, 2.5, 13, 11));
  p.fillRect(QRectF(2, 3, 12, 3), QColor(40, 80, 170));
}

void DrawBox(QPainter& p, bool tick) {
  p.setBrush(Qt::white);
  p.drawRect(QRectF(2.5, 2.5, 11, 11));
  QPen mark(tick ? QColor(0, 130, 0) : QColor(190, 0, 0), 2);
  p.setPen(mark);
  if (tick) {
    p.drawPolyline(QPolygonF({{4.5, 8}, {7, 11}, {11.5, 5}}));
  } else {
    p.drawLine(QPointF(5, 5), QPointF(11, 11));
    p.drawLine(QPointF(11, 5), QPointF(5, 11));
  }
}

}  // namespace

QIcon AlertIcon(AlertPicture picture) {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(50, 50, 50), 1));
  switch (picture) {
    case AlertPicture::Speaker:
      DrawSpeaker(p);
      break;
    case AlertPicture::Envelope:
      DrawEnvelope(p);
      break;
    case AlertPicture::Note:
      DrawNote(p);
      break;
    case AlertPicture::Program:
      DrawProgram(p);
      break;
    case AlertPicture::CrossBox:
    case AlertPicture::TickBox:
      DrawBox(p, picture == AlertPicture::TickBox);
      break;
  }
  // The painter lets go of the pixmap before the icon takes its copy.
  p.end();
  return QIcon(pixmap);
}

}  // namespace cvd::alerts
