// The application's mouse pointer while a window works: the hourglass (or the arrow with
// hourglass) for as long as the guard lives.
#pragma once

#include <Qt>

namespace cvd::ui {

class BusyCursor {
 public:
  explicit BusyCursor(Qt::CursorShape shape = Qt::WaitCursor);
  ~BusyCursor();
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;
};

}  // namespace cvd::ui
