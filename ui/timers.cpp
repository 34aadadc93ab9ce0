/*
 * Stores each setting before calling changed(), so an override already reads the new values.
 */
#include "ui/timers.h"

namespace cvd::ui {

void Timer::setInterval(std::chrono::milliseconds interval) {
  interval_ = interval;
  changed();
}

void Timer::setEnabled(bool enabled) {
  enabled_ = enabled;
  changed();
}

// Looks at neither the enabled state nor the interval; without a handler it does nothing.
void Timer::fire() {
  if (handler_) handler_();
}

}  // namespace cvd::ui
