// A monitor clock for tests: stands at a given time, moves only when slept, and ends the
// monitor loop (by throwing LoopEnded) after a given number of sleeps.
#pragma once

#include <stdexcept>
#include <vector>

#include "radio/netmon/monitor_clock.h"

namespace cvd::radio::testing {

struct LoopEnded : std::runtime_error {
  LoopEnded() : std::runtime_error("loop ended by the test clock") {}
};

class TestClock : public MonitorClock {
 public:
  explicit TestClock(std::time_t now, int sleepsAllowed = 0)
      : now_(now), sleepsAllowed_(sleepsAllowed) {}
  std::time_t Now() const override { return now_; }
  void Sleep(unsigned seconds) override {
    sleeps.push_back(seconds);
    if (static_cast<int>(sleeps.size()) > sleepsAllowed_) throw LoopEnded();
    now_ += seconds;
  }
  std::vector<unsigned> sleeps;

 private:
  std::time_t now_;
  int sleepsAllowed_;
};

// 2024-07-06 23:59:59 UTC, a Saturday.
inline constexpr std::time_t kSaturdayNight = 1720310399;

}  // namespace cvd::radio::testing
