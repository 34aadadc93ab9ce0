/*
 * Implements the clock interface with the system's wall clock and a sleep that really blocks.
 */
#include "ui/clock.h"

#include <thread>

namespace cvd::ui {

std::chrono::system_clock::time_point SystemClock::now() const {
  return std::chrono::system_clock::now();
}

void SystemClock::sleep(std::chrono::milliseconds duration) {
  std::this_thread::sleep_for(duration);
}

}  // namespace cvd::ui
