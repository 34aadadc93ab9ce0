// The application's mouse pointer while a window works: the hourglass (or the arrow with
// hourglass) for as long as a BusyCursor lives. A NormalPointer puts the default pointer back
// for as long as it lives, over every busy section around it, so that a message box asked from
// inside one is never under the hourglass; the busy pointers come back after it.
// PaintMeanwhile is the pump of a window that waits for a program it handed something to.
#pragma once

#include <QCursor>
#include <Qt>
#include <vector>

namespace cvd::ui {

class BusyCursor {
 public:
  explicit BusyCursor(Qt::CursorShape shape = Qt::WaitCursor);
  ~BusyCursor();
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;
};

class NormalPointer {
 public:
  NormalPointer();
  ~NormalPointer();
  NormalPointer(const NormalPointer&) = delete;
  NormalPointer& operator=(const NormalPointer&) = delete;

 private:
  std::vector<QCursor> suspended_;  // innermost first
};

// Keeps the windows painting while a window waits, taking no input meanwhile.
void PaintMeanwhile();

}  // namespace cvd::ui
