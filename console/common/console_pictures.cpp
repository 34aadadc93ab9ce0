/*
 * Paints the console's icons and product picture in code with QPainter, so no image files are
 * loaded. Each picture function hands a lambda to Drawn, which makes the transparent pixmap, opens
 * the painter on it and returns the finished picture; the exported functions wrap the results as
 * icons or return them as they are. The pictures are not cached, so a repeated call paints them
 * again. QPixmap needs a running GUI application, so no picture may be asked for before that
 * exists.
 */
#include "console/common/console_pictures.h"

#include <QPainter>
#include <QPainterPath>
#include <array>

namespace cvd::console {

namespace {

// The position in kSeverities is the severity code, so entries must not be reordered: Major at
// position 3 gives image 4 and, with notes, image 10.
struct SeverityLook {
  const char* key;
  QColor colour;
};
// The colours of the rows that show these severities (blue, orange, red for Major, Warning,
// Critical), and calm ones for the three below.
const std::array<SeverityLook, 6> kSeverities = {{{"Clear", QColor(46, 160, 67)},
                                                  {"Minor", QColor(222, 190, 20)},
                                                  {"Info", QColor(95, 160, 225)},
                                                  {"Major", QColor(0, 0, 255)},
                                                  {"Warning", QColor(253, 116, 4)},
                                                  {"Critical", QColor(255, 0, 0)}}};

// A transparent square picture of `size` pixels, drawn by `paint` with smooth edges.
template <class Paint>
QPixmap Drawn(int size, Paint paint) {
  QPixmap picture(size, size);
  // A new QPixmap holds undefined pixels, so it is cleared before the painter opens; what a
  // picture leaves unpainted stays see-through.
  picture.fill(Qt::transparent);
  QPainter p(&picture);
  p.setRenderHint(QPainter::Antialiasing);
  paint(p);
  // The painter has to let go of the pixmap before it is returned; its destructor would run only
  // after the return value is made.
  p.end();
  return picture;
}

QPixmap SeverityPicture(const QColor& colour, bool notes) {
  return Drawn(16, [&](QPainter& p) {
    p.setPen(QPen(colour.darker(160), 1));
    // The light spot sits up and left of the disc's centre (8, 8), which makes the disc look like
    // a ball; beyond radius 9 the plain colour goes on.
    QRadialGradient shade(QPointF(6, 5), 9);
    shade.setColorAt(0, colour.lighter(150));
    shade.setColorAt(1, colour);
    p.setBrush(shade);
    // Edges on half pixels let the 1-pixel pen cover whole pixels: the edge at 1.5 fills 1 to 2
    // and stays sharp.
    p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
    if (notes) {
      // A small note sheet with a folded corner at the bottom right.
      QPainterPath sheet;
      // Drawn after the disc, so the sheet covers its lower right part; the slanted step from
      // (13.5, 7.5) to (15.5, 9.5) is the folded corner.
      sheet.moveTo(8.5, 7.5);
      sheet.lineTo(13.5, 7.5);
      sheet.lineTo(15.5, 9.5);
      sheet.lineTo(15.5, 15.5);
      sheet.lineTo(8.5, 15.5);
      sheet.closeSubpath();
      p.setPen(QPen(QColor(60, 60, 60), 1));
      p.setBrush(Qt::white);
      p.drawPath(sheet);
      p.drawLine(QPointF(10, 11), QPointF(14, 11));
      p.drawLine(QPointF(10, 13), QPointF(14, 13));
    }
  });
}

// Leaves its pen and brush set on the painter, so a caller sets its own before it draws more.
void Page(QPainter& p, const QRectF& r) {
  p.setPen(QPen(QColor(90, 90, 90), 1));
  p.setBrush(Qt::white);
  p.drawRect(r);
}

QPixmap DetailsPicture() {
  return Drawn(24, [](QPainter& p) {
    Page(p, QRectF(3.5, 2.5, 14, 19));
    p.setPen(QPen(QColor(120, 120, 120), 1));
    // Gives text lines at y = 6.5, 9.5 and 12.5; the added half keeps them sharp.
    for (int y = 6; y <= 12; y += 3) p.drawLine(QPointF(6, y + 0.5), QPointF(15, y + 0.5));
    p.setPen(QPen(QColor(40, 80, 160), 2));
    // The alpha of 200 lets the page shine through the lens.
    p.setBrush(QColor(200, 225, 255, 200));
    p.drawEllipse(QRectF(10, 11, 8, 8));
    p.drawLine(QPointF(17, 18), QPointF(21.5, 22.5));
  });
}

QPixmap FolderPicture() {
  return Drawn(24, [](QPainter& p) {
    p.setPen(QPen(QColor(150, 110, 20), 1));
    p.setBrush(QColor(240, 200, 80));
    p.drawRect(QRectF(2.5, 6.5, 19, 14));
    p.drawRect(QRectF(2.5, 4.5, 8, 3));
    p.setBrush(QColor(250, 220, 120));
    // The front is painted last and hides the back from y = 9.5 down, so only the tab and a strip
    // of the back stay in view.
    p.drawRect(QRectF(2.5, 9.5, 19, 11));
  });
}

QPixmap BellPicture() {
  return Drawn(24, [](QPainter& p) {
    QPainterPath bell;
    bell.moveTo(12, 3);
    // The two curves mirror each other about x = 12, and the second ends at the starting point, so
    // the outline closes without closeSubpath.
    bell.cubicTo(5, 3, 6, 12, 4, 17);
    bell.lineTo(20, 17);
    bell.cubicTo(18, 12, 19, 3, 12, 3);
    p.setPen(QPen(QColor(150, 100, 0), 1));
    p.setBrush(QColor(245, 185, 30));
    p.drawPath(bell);
    p.drawEllipse(QRectF(10, 17, 4, 4));
  });
}

QPixmap FunnelPicture() {
  return Drawn(24, [](QPainter& p) {
    QPainterPath funnel;
    funnel.moveTo(3, 4);
    funnel.lineTo(21, 4);
    funnel.lineTo(14, 12);
    funnel.lineTo(14, 20);
    funnel.lineTo(10, 22);
    funnel.lineTo(10, 12);
    funnel.closeSubpath();
    p.setPen(QPen(QColor(30, 70, 140), 1));
    p.setBrush(QColor(80, 140, 220));
    p.drawPath(funnel);
  });
}

QPixmap ReportPicture() {
  return Drawn(24, [](QPainter& p) {
    Page(p, QRectF(3.5, 2.5, 17, 19));
    p.setPen(Qt::NoPen);
    const QColor bars[] = {QColor(46, 160, 67), QColor(253, 116, 4), QColor(255, 0, 0)};
    const int heights[] = {6, 10, 14};
    for (int i = 0; i < 3; ++i) {
      p.setBrush(bars[i]);
      // Bars stand on y = 19 and grow upwards, so the top is 19 minus the height: the last bar
      // starts at x = 15 and reaches from 5 to 19.
      p.drawRect(QRectF(6 + i * 4.5, 19 - heights[i], 3.5, heights[i]));
    }
  });
}

QPixmap HelpPicture() {
  return Drawn(24, [](QPainter& p) {
    p.setPen(QPen(QColor(20, 70, 150), 1));
    p.setBrush(QColor(50, 120, 210));
    p.drawEllipse(QRectF(2.5, 2.5, 19, 19));
    QFont font = p.font();
    font.setBold(true);
    // A size in pixels, not points, keeps the question mark fitting the disc at any screen
    // resolution.
    font.setPixelSize(15);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRectF(2.5, 2.5, 19, 19), Qt::AlignCenter, "?");
  });
}

}  // namespace

// Two passes over the same table put the pictures with notes exactly six places after their plain
// ones, the distance SeverityOfIcon takes off again.
QList<SeverityImage> SeverityImages() {
  QList<SeverityImage> images;
  for (const SeverityLook& look : kSeverities)
    images.append({look.key, QIcon(SeverityPicture(look.colour, false))});
  for (const SeverityLook& look : kSeverities)
    images.append({QString(), QIcon(SeverityPicture(look.colour, true))});
  return images;
}

// Keys are compared exactly, case included, and only the picture asked for is painted.
QIcon ToolbarIcon(const QString& key) {
  if (key == "Trap Details") return QIcon(DetailsPicture());
  if (key == "Trap Categories") return QIcon(FolderPicture());
  if (key == "Alerts") return QIcon(BellPicture());
  if (key == "Filters") return QIcon(FunnelPicture());
  if (key == "Report") return QIcon(ReportPicture());
  if (key == "Help") return QIcon(HelpPicture());
  return {};
}

QPixmap ProductPicture(int size) {
  return Drawn(size, [&](QPainter& p) {
    // All coordinates below are on a 64 x 64 grid: size 32 scales by 0.5. Dividing by 64.0
    // matters, as whole-number division would give 0 below 64.
    p.scale(size / 64.0, size / 64.0);
    QLinearGradient sky(0, 0, 0, 64);
    sky.setColorAt(0, QColor(40, 90, 170));
    sky.setColorAt(1, QColor(15, 40, 95));
    p.setPen(Qt::NoPen);
    p.setBrush(sky);
    p.drawRoundedRect(QRectF(2, 2, 60, 60), 10, 10);
    // Three systems linked to a manager, one of them raising a trap.
    const QPointF manager(32, 40), systems[] = {{14, 18}, {32, 14}, {50, 18}};
    p.setPen(QPen(QColor(190, 215, 255), 2));
    // The links go first, so that the discs and the manager's box cover their ends.
    for (const QPointF& system : systems) p.drawLine(system, manager);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    for (const QPointF& system : systems) p.drawEllipse(system, 5, 5);
    p.setBrush(QColor(255, 60, 40));
    // Paints the third system again in red over its white disc.
    p.drawEllipse(systems[2], 5, 5);
    p.setBrush(QColor(230, 240, 255));
    p.drawRoundedRect(QRectF(22, 34, 20, 14), 3, 3);
    p.setBrush(QColor(40, 90, 170));
    p.drawRect(QRectF(25, 37, 14, 8));
    p.setBrush(QColor(230, 240, 255));
    p.drawRect(QRectF(28, 48, 8, 3));
    p.drawRect(QRectF(24, 51, 16, 2));
  });
}

// Keeps the order, so image n is still found at index n - 1.
QList<QIcon> SeverityIcons(const QList<SeverityImage>& images) {
  QList<QIcon> icons;
  for (const SeverityImage& image : images) icons.append(image.icon);
  return icons;
}

}  // namespace cvd::console
