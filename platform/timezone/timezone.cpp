#include "platform/timezone/timezone.h"

#include <ctime>
#include <mutex>

namespace cvd {

std::int32_t GetTimeZoneBiasSeconds() {
  // tzset() fills the C library's `timezone`: seconds west of UTC in standard time.
  static std::mutex guard;
  std::lock_guard lock(guard);
  tzset();
  return static_cast<std::int32_t>(timezone);
}

}  // namespace cvd
