// The console's local time: UTC minus the console's time-zone bias (gTimeZoneBias, seconds,
// UTC = local + bias), all year round. Trap times and report bounds are UTC seconds since 1970.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace cvd::console {

// A calendar date and time of day as the date and time pickers hold them.
struct LocalMoment {
  int year = 1970, month = 1, day = 1;
  int hour = 0, minute = 0, second = 0;
  bool operator==(const LocalMoment&) const = default;
};

// UTC seconds since 1970 of a local moment.
std::int64_t UtcTicksOf(const LocalMoment& local, std::int32_t bias);
// The local moment of UTC seconds since 1970.
LocalMoment LocalMomentOf(std::int64_t utcTicks, std::int32_t bias);
LocalMoment LocalMomentOf(std::chrono::system_clock::time_point utc, std::int32_t bias);

}  // namespace cvd::console
