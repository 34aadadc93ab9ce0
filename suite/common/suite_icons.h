// Icons of the suite's windows: pictures of the Adwaita icon theme where it has one (computers,
// workgroups, remote folders), and a few drawn here where it has none in colour.
#pragma once

#include <QIcon>
#include <QString>

namespace cvd::suite {

// A named icon of the desktop's theme, Adwaita when the desktop names none.
QIcon ThemeIcon(const QString& name);
// A round badge with one character on it, e.g. "?" for help.
QIcon BadgeIcon(const QString& glyph, const QColor& colour);

}  // namespace cvd::suite
