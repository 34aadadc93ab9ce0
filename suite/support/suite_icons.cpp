/*
 * Supplies icons in two ways: by name from the desktop's icon theme, or drawn here as a coloured
 * disc with a white glyph.
 */
#include "suite/support/suite_icons.h"

#include <QPainter>
#include <QPixmap>

namespace cvd::support {

QIcon ThemeIcon(const QString& name) {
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
    // The half-pixel inset keeps the one-pixel outline inside the picture: at size 16 the ellipse
    // runs from 0.5 to 15.5.
    painter.drawEllipse(QRectF(0.5, 0.5, size - 1, size - 1));
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(size * 3 / 4);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(picture.rect(), Qt::AlignCenter, glyph);
    // Painting has to end before the pixmap is handed to the icon.
    painter.end();
    icon.addPixmap(picture);
  }
  return icon;
}

}  // namespace cvd::support
