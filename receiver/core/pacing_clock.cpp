#include "receiver/core/pacing_clock.h"

#include <ctime>

namespace cvd::receiver {

std::int64_t PacingClock::now() const { return static_cast<std::int64_t>(std::time(nullptr)); }

void PacingClock::sleep(int seconds) {
  std::unique_lock lock(mutex_);
  changed_.wait_for(lock, second_ * seconds, [this] { return interrupted_; });
}

void PacingClock::interrupt() {
  {
    std::lock_guard lock(mutex_);
    interrupted_ = true;
  }
  changed_.notify_all();
}

void PacingClock::reset() {
  std::lock_guard lock(mutex_);
  interrupted_ = false;
}

}  // namespace cvd::receiver
