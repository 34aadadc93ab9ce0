/*
 * Spreads an opening double-click over two events: the double-click sets a flag, and the button
 * release that follows reads it, clears it and may call the callback.
 */
#include "ui/widgets/double_click.h"

#include <QAbstractItemView>
#include <QMouseEvent>

namespace cvd::ui {

LeftDoubleClick::LeftDoubleClick(QAbstractItemView& view,
                                 std::function<void(const QModelIndex&)> open)
    : QObject(&view), view_(view), open_(std::move(open)) {
  // Mouse events of an item view arrive at its viewport, not at the view itself.
  view.viewport()->installEventFilter(this);
}

bool LeftDoubleClick::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonDblClick) doubleClicked_ = true;
  if (event->type() != QEvent::MouseButtonRelease) return QObject::eventFilter(watched, event);
  const auto* mouse = static_cast<QMouseEvent*>(event);
  const bool open = doubleClicked_ && mouse->button() == Qt::LeftButton;
  // Cleared before the callback, which may run a nested event loop where further releases arrive.
  doubleClicked_ = false;
  const QModelIndex under = view_.indexAt(mouse->position().toPoint());
  if (open && under.isValid()) open_(under);
  return QObject::eventFilter(watched, event);
}

}  // namespace cvd::ui
