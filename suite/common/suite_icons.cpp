/*
 * Builds icons from two sources: bitmap files found in the Adwaita folders, with Qt's own theme
 * lookup as the fallback, and badges painted at run time.
 */
#include "suite/common/suite_icons.h"

#include <QFileInfo>
#include <QPainter>
#include <QPixmap>
#include <QStandardPaths>

namespace cvd::suite {

QIcon ThemeIcon(const QString& name) {
  // The theme's bitmaps first: without Qt's SVG support its scalable pictures cannot be
  // drawn, and a theme icon made of them would show nothing.
  QIcon icon;
  QStringList folders = QIcon::themeSearchPaths();
  folders += QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, "icons",
                                       QStandardPaths::LocateDirectory);
  for (const QString& folder : folders)
    for (const char* size : {"16x16", "24x24", "32x32", "48x48"})
      for (const char* context : {"places", "devices", "apps", "actions", "legacy"}) {
        QString file = QString("%1/Adwaita/%2/%3/%4.png").arg(folder, size, context, name);
        // Each size found is added to the same icon, so Qt can pick the nearest one when drawing.
        if (QFileInfo::exists(file)) icon.addFile(file);
      }
  if (!icon.isNull()) return icon;
  // This changes the theme for the whole application, so a theme already set is kept unless it is
  // the bare hicolor.
  if (QIcon::themeName().isEmpty() || QIcon::themeName() == "hicolor")
    QIcon::setThemeName("Adwaita");
  return QIcon::fromTheme(name);
}

QIcon BadgeIcon(const QString& glyph, const QColor& colour) {
  QIcon icon;
  for (int size : {16, 24, 32}) {
    QPixmap picture(size, size);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(colour.darker(140));
    painter.setBrush(colour);
    // The half-pixel inset keeps the outline inside the picture: at size 16 the circle runs from
    // 0.5 to 15.5.
    painter.drawEllipse(QRectF(0.5, 0.5, size - 1, size - 1));
    QFont font = painter.font();
    font.setBold(true);
    // Three quarters of the badge: 12, 18 and 24 pixels.
    font.setPixelSize(size * 3 / 4);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(picture.rect(), Qt::AlignCenter, glyph);
    painter.end();
    icon.addPixmap(picture);
  }
  return icon;
}

}  // namespace cvd::suite
