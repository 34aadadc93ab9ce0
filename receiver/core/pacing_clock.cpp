/*
 * Provides wall time and pauses that can be interrupted. Pause lengths scale with second_, while
 * now() stays in real seconds. interrupted_ stays set until reset(), so later pauses return at
 * once too.
 */
#include "receiver/core/pacing_clock.h"

#include <algorithm>
#include <ctime>

#include "platform/process/environment.h"

namespace cvd::receiver {

namespace {
// How often a pause that waits for something to get ready looks at it.
constexpr std::chrono::milliseconds kReadyCheck{2};
}  // namespace

std::chrono::milliseconds PacingClock::SecondOfThisProcess() {
  return std::chrono::milliseconds(
      process::NumberFromEnvironment(kPacingSecondVariable, 1, 1000, 1000));
}

std::int64_t PacingClock::now() const { return static_cast<std::int64_t>(std::time(nullptr)); }

void PacingClock::sleep(int seconds) {
  std::unique_lock lock(mutex_);
  changed_.wait_for(lock, second_ * seconds, [this] { return interrupted_; });
}

void PacingClock::sleep(int seconds, const std::function<bool()>& done) {
  // The deadline is fixed once, so the short waits below cannot stretch the pause.
  const auto until = std::chrono::steady_clock::now() + second_ * seconds;
  std::unique_lock lock(mutex_);
  // done() runs with mutex_ held, so it must not call this clock's sleep(), interrupt() or
  // reset().
  while (!interrupted_ && !done()) {
    const auto now = std::chrono::steady_clock::now();
    if (now >= until) return;
    changed_.wait_for(lock, std::min<std::chrono::steady_clock::duration>(kReadyCheck, until - now),
                      [this] { return interrupted_; });
  }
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
