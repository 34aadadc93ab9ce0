// When the network monitor polls: at every multiple of its interval, counted from
// 1970-01-01 00:00 UTC.
#pragma once

#include <cstdint>

namespace cvd::radio {

inline constexpr int kMinimumPollInterval = 10;  // minutes

// The NetMonPollInterval setting as used: anything below 10 minutes is 10.
int EffectivePollInterval(int minutes);

// Seconds from `now` to the next multiple of the interval; a whole interval at an exact
// multiple, so a cycle never starts at once.
unsigned SecondsToNextPoll(std::uint64_t now, int intervalMinutes);

}  // namespace cvd::radio
