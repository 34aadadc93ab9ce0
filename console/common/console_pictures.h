// The console's pictures, drawn for this program: the severity icons of imlSeverity, the
// toolbar icons of imlToolbarIcons and the product picture of the splash window and the
// about box.
#pragma once

#include <QIcon>
#include <QList>
#include <QPixmap>
#include <QString>

namespace cvd::console {

// The twelve 16 x 16 severity images in list order (image n at index n - 1): Clear, Minor,
// Info, Major, Warning, Critical, then the same six for a trap with user notes. The first
// six carry their severity's name as key.
struct SeverityImage {
  QString key;  // empty for the images 7 to 12
  QIcon icon;
};
QList<SeverityImage> SeverityImages();
// The icons of `images`, in their order: what the list models of the trap and system windows show.
QList<QIcon> SeverityIcons(const QList<SeverityImage>& images);

// The toolbar icons by button key: "Trap Details", "Trap Categories", "Alerts", "Filters",
// "Report", "Help". An unknown key gives a null icon.
QIcon ToolbarIcon(const QString& key);

// The product picture, `size` pixels square.
QPixmap ProductPicture(int size);

}  // namespace cvd::console
