/*
 * Turns an environment variable into a bounded number, or the fallback when it cannot.
 */
#include "platform/process/environment.h"

#include <cerrno>
#include <cstdlib>

namespace cvd::process {

long NumberFromEnvironment(const char* name, long low, long high, long fallback) {
  const char* text = std::getenv(name);
  if (text == nullptr || *text == '\0') return fallback;
  char* end = nullptr;
  // An ERANGE left from an earlier call would otherwise reject a good number.
  errno = 0;
  const long value = std::strtol(text, &end, 10);
  if (*end != '\0' || errno == ERANGE || value < low || value > high) return fallback;
  return value;
}

}  // namespace cvd::process
