/*
 * Computes the wait until the next poll and provides the clock's real sleep.
 */
#include "radio/netmon/poll_timing.h"

#include <thread>

#include "radio/netmon/monitor_clock.h"

namespace cvd::radio {

int EffectivePollInterval(int minutes) {
  return minutes < kMinimumPollInterval ? kMinimumPollInterval : minutes;
}

unsigned SecondsToNextPoll(std::uint64_t now, int intervalMinutes) {
  const std::uint64_t period = static_cast<std::uint64_t>(intervalMinutes) * 60;
  // With 10 minutes, 1250 gives 600 - 50 = 550 and 1200 gives 600. The interval must not be 0.
  return static_cast<unsigned>(period - now % period);
}

void MonitorClock::Sleep(unsigned seconds) {
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
}

}  // namespace cvd::radio
