/*
 * Converts between UTC seconds and calendar fields by day count and second of day, adding the bias
 * towards UTC and subtracting it on the way back.
 */
#include "console/views/local_time.h"

namespace cvd::console {

namespace {

constexpr std::int64_t kSecondsPerDay = 86400;

// Rounds down for a positive b: -1 / 86400 gives 0, but this gives -1, which leaves second 86399
// of the day before (23:59:59) instead of a negative time.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) { return a / b - (a % b != 0 && a < 0); }

}  // namespace

std::int64_t UtcTicksOf(const LocalMoment& local, std::int32_t bias) {
  using namespace std::chrono;
  const sys_days day{year{local.year} / month{unsigned(local.month)} /
                     std::chrono::day{unsigned(local.day)}};
  return std::int64_t{day.time_since_epoch().count()} * kSecondsPerDay + local.hour * 3600 +
         local.minute * 60 + local.second + bias;
}

LocalMoment LocalMomentOf(std::int64_t utcTicks, std::int32_t bias) {
  using namespace std::chrono;
  const std::int64_t localTicks = utcTicks - bias;
  const std::int64_t days = FloorDiv(localTicks, kSecondsPerDay);
  const std::int64_t rest = localTicks - days * kSecondsPerDay;
  const year_month_day date{sys_days{std::chrono::days{days}}};
  return {int(date.year()), int(unsigned(date.month())), int(unsigned(date.day())),
          int(rest / 3600), int(rest / 60 % 60),         int(rest % 60)};
}

LocalMoment LocalMomentOf(std::chrono::system_clock::time_point utc, std::int32_t bias) {
  using namespace std::chrono;
  // floor, unlike duration_cast, also rounds down before 1970.
  return LocalMomentOf(floor<seconds>(utc).time_since_epoch().count(), bias);
}

}  // namespace cvd::console
