// draw_icons OUTDIR: draws the suite's menu icons into OUTDIR/hicolor/<n>x<n>/apps/<name>.png
// at every size a desktop asks for. One family: a rounded tile in the product's colour with a
// white picture of what the program is about, drawn on a 64-unit grid and scaled, so that
// every size is drawn afresh rather than shrunk from a picture.
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>
#include <functional>

namespace {

using Picture = std::function<void(QPainter&)>;

struct Icon {
  const char* name;
  QColor top, bottom;
  Picture picture;
};

constexpr int kSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};
const QColor kInk(255, 255, 255);

QPen Line(qreal width) { return QPen(kInk, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin); }

// Systems linked to the station that watches them, one of them raising a trap.
void TrapConsole(QPainter& p) {
  const QPointF station(32, 42), systems[] = {{15, 18}, {32, 14}, {49, 18}};
  p.setPen(Line(2.5));
  for (const QPointF& system : systems) p.drawLine(system, station);
  p.setPen(Qt::NoPen);
  p.setBrush(kInk);
  for (const QPointF& system : systems) p.drawEllipse(system, 5.5, 5.5);
  p.setBrush(QColor(255, 70, 50));
  p.drawEllipse(systems[2], 5.5, 5.5);
  p.setBrush(kInk);
  p.drawRoundedRect(QRectF(20, 34, 24, 16), 3, 3);
  p.drawRect(QRectF(28, 50, 8, 3));
  p.drawRoundedRect(QRectF(22, 53, 20, 3), 1, 1);
}

// The OID tree: a root with branches down to its leaves.
void MibCompiler(QPainter& p) {
  p.setPen(Line(3));
  p.drawLine(QPointF(32, 16), QPointF(32, 30));
  p.drawLine(QPointF(16, 30), QPointF(48, 30));
  for (qreal x : {16.0, 32.0, 48.0}) p.drawLine(QPointF(x, 30), QPointF(x, 44));
  p.setPen(Qt::NoPen);
  p.setBrush(kInk);
  p.drawEllipse(QPointF(32, 14), 6, 6);
  for (qreal x : {16.0, 32.0, 48.0}) p.drawRoundedRect(QRectF(x - 6, 42, 12, 10), 2, 2);
}

// Computers of the network in groups.
void SuiteConsole(QPainter& p) {
  p.setBrush(Qt::NoBrush);
  for (QPointF at : {QPointF(10, 14), QPointF(34, 14), QPointF(22, 36)}) {
    p.setPen(Line(2.5));
    p.drawRoundedRect(QRectF(at, QSizeF(20, 14)), 2, 2);
    p.setPen(Qt::NoPen);
    p.setBrush(kInk);
    p.drawRect(QRectF(at + QPointF(7, 15), QSizeF(6, 3)));
    p.setBrush(Qt::NoBrush);
  }
}

// A folder looked into.
void Explorer(QPainter& p) {
  p.setPen(Qt::NoPen);
  p.setBrush(kInk);
  p.drawPolygon(QPolygonF({{10, 18}, {24, 18}, {28, 22}, {52, 22}, {52, 48}, {10, 48}}));
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(QColor(150, 90, 0), 3.5, Qt::SolidLine, Qt::RoundCap));
  p.drawEllipse(QPointF(34, 34), 8, 8);
  p.drawLine(QPointF(40, 40), QPointF(47, 47));
}

// A life ring.
void Support(QPainter& p) {
  p.setPen(Qt::NoPen);
  p.setBrush(kInk);
  QPainterPath ring;
  ring.addEllipse(QPointF(32, 32), 20, 20);
  ring.addEllipse(QPointF(32, 32), 10, 10);
  p.drawPath(ring);
  p.setPen(QPen(QColor(190, 40, 40), 6));
  p.drawLine(QPointF(18, 18), QPointF(25, 25));
  p.drawLine(QPointF(46, 18), QPointF(39, 25));
  p.drawLine(QPointF(18, 46), QPointF(25, 39));
  p.drawLine(QPointF(46, 46), QPointF(39, 39));
}

// A question mark.
void Help(QPainter& p) {
  QFont font("DejaVu Sans");
  font.setBold(true);
  font.setPixelSize(44);
  QPainterPath mark;
  mark.addText(0, 0, font, "?");
  QRectF box = mark.boundingRect();
  p.translate(QPointF(32, 32) - box.center());
  p.setPen(Qt::NoPen);
  p.setBrush(kInk);
  p.drawPath(mark);
}

// Files going up to the station and down to the radios.
void Tftp(QPainter& p) {
  p.setPen(Qt::NoPen);
  p.setBrush(kInk);
  QPolygonF up({{22, 12}, {34, 26}, {26, 26}, {26, 50}, {18, 50}, {18, 26}, {10, 26}});
  QPolygonF down({{42, 52}, {30, 38}, {38, 38}, {38, 14}, {46, 14}, {46, 38}, {54, 38}});
  p.drawPolygon(up);
  p.drawPolygon(down);
}

const Icon kIcons[] = {
    {"halcyra-kxconsole", QColor(40, 90, 170), QColor(15, 40, 95), TrapConsole},
    {"halcyra-oidscope", QColor(60, 150, 80), QColor(20, 90, 45), MibCompiler},
    {"halcyra-cvdconsole", QColor(30, 140, 150), QColor(10, 80, 90), SuiteConsole},
    {"halcyra-cvdexplorer", QColor(240, 170, 40), QColor(190, 110, 0), Explorer},
    {"halcyra-cvdsupport", QColor(220, 70, 60), QColor(150, 30, 30), Support},
    {"halcyra-help", QColor(90, 110, 200), QColor(40, 55, 140), Help},
    {"halcyra-zarntftp", QColor(140, 80, 180), QColor(80, 35, 120), Tftp},
};

QImage Draw(const Icon& icon, int size) {
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(size / 64.0, size / 64.0);
  QLinearGradient tile(0, 0, 0, 64);
  tile.setColorAt(0, icon.top);
  tile.setColorAt(1, icon.bottom);
  p.setPen(Qt::NoPen);
  p.setBrush(tile);
  p.drawRoundedRect(QRectF(2, 2, 60, 60), 11, 11);
  icon.picture(p);
  return image;
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "Usage: draw_icons OUTDIR\n");
    return 2;
  }
  for (int size : kSizes) {
    QString folder = QString("%1/hicolor/%2x%2/apps").arg(argv[1]).arg(size);
    if (!QDir().mkpath(folder)) return 1;
    for (const Icon& icon : kIcons) {
      QString file = folder + "/" + icon.name + ".png";
      if (!Draw(icon, size).save(file)) {
        std::fprintf(stderr, "draw_icons: cannot write %s\n", qPrintable(file));
        return 1;
      }
    }
  }
  return 0;
}
