/*
 * Parses numbers with strtol and strtod from a copy of the text, because a string_view need not
 * end in the NUL they rely on.
 */
#include "radio/common/c_numbers.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

namespace cvd::radio {

int AtoiText(std::string_view text) {
  const std::string copy(text);
  errno = 0;
  long value = std::strtol(copy.c_str(), nullptr, 10);
  // Where long is wider than int, "3000000000" arrives here intact and becomes INT_MAX.
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

double AtofText(std::string_view text) {
  const std::string copy(text);
  return std::strtod(copy.c_str(), nullptr);
}

}  // namespace cvd::radio
