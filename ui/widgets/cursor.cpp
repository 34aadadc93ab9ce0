#include "ui/widgets/cursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace cvd::ui {

BusyCursor::BusyCursor(Qt::CursorShape shape) { QGuiApplication::setOverrideCursor(shape); }

BusyCursor::~BusyCursor() { QGuiApplication::restoreOverrideCursor(); }

}  // namespace cvd::ui
