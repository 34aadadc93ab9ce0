// When the monitor wakes: the interval rule, and the interval setting as used.
#include <gtest/gtest.h>

#include "radio/netmon/poll_timing.h"

namespace {

using cvd::radio::EffectivePollInterval;
using cvd::radio::SecondsToNextPoll;

TEST(PollTiming, SleepsToTheNextMultipleOfTheInterval) {
  struct Case {
    std::uint64_t now;
    int minutes;
    unsigned seconds;
  };
  const std::uint64_t day = 1720224000;  // 2024-07-06 00:00:00 UTC
  const Case cases[] = {
      {day + 10 * 3600 + 3 * 60 + 20, 10, 400},  // 10:03:20 -> 10:10:00
      {day + 10 * 3600, 10, 600},                // an exact multiple: a whole period
      {day + 10 * 3600 + 9 * 60 + 59, 10, 1},
      {day + 10 * 3600 + 3 * 60 + 20, 15, 700},  // -> 10:15:00
      {day + 10 * 3600 + 3 * 60 + 20, 60, 3400},
      {day + 23 * 3600 + 59 * 60 + 59, 10, 1},  // over midnight
      {0, 10, 600},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SecondsToNextPoll(c.now, c.minutes), c.seconds) << c.now << " / " << c.minutes;
}

TEST(PollTiming, IntervalsBelowTenMinutesAreTen) {
  const std::pair<int, int> cases[] = {{10, 10}, {15, 15}, {9, 10}, {0, 10}, {-5, 10}};
  for (const auto& [setting, used] : cases) EXPECT_EQ(EffectivePollInterval(setting), used);
}

}  // namespace
