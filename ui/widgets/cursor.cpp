/*
 * Pushes and pops cursors on Qt's one application-wide stack, so these objects must end in the
 * reverse order of their creation.
 */
#include "ui/widgets/cursor.h"

#include <QCoreApplication>
#include <QGuiApplication>

namespace cvd::ui {

BusyCursor::BusyCursor(Qt::CursorShape shape) { QGuiApplication::setOverrideCursor(shape); }

BusyCursor::~BusyCursor() { QGuiApplication::restoreOverrideCursor(); }

NormalPointer::NormalPointer() {
  // The cursor is copied before the restore removes it; the loop ends when the stack is empty.
  while (const QCursor* busy = QGuiApplication::overrideCursor()) {
    suspended_.push_back(*busy);
    QGuiApplication::restoreOverrideCursor();
  }
}

NormalPointer::~NormalPointer() {
  // Pushed back outermost first, so the innermost is on top again.
  for (auto busy = suspended_.rbegin(); busy != suspended_.rend(); ++busy)
    QGuiApplication::setOverrideCursor(*busy);
}

void PaintMeanwhile() { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }

}  // namespace cvd::ui
