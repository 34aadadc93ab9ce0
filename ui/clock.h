// The time as a window program sees it: wall-clock time and fixed pauses. Tests give a
// clock they move by hand, so a pause costs no time.
#pragma once

#include <chrono>

namespace cvd::ui {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual std::chrono::system_clock::time_point now() const = 0;
  // Blocks the calling thread for `duration` (the programs' fixed waits).
  virtual void sleep(std::chrono::milliseconds duration) = 0;
};

class SystemClock : public Clock {
 public:
  std::chrono::system_clock::time_point now() const override;
  void sleep(std::chrono::milliseconds duration) override;
};

}  // namespace cvd::ui
