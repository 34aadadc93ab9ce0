/*
 * Converts a time with the reentrant localtime_r and formats it into a 64-byte buffer.
 */
#include "radio/common/local_time.h"

namespace cvd::radio {

std::string LocalTimeText(std::time_t when, const char* format) {
  std::tm local{};
  localtime_r(&when, &local);
  char text[64];
  // strftime returns 0 when the result does not fit, which gives an empty string.
  const std::size_t length = std::strftime(text, sizeof text, format, &local);
  return std::string(text, length);
}

}  // namespace cvd::radio
