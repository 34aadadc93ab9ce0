/*
 * Builds printf-style strings of any length and uses them to give the last error as text.
 */
#include "format_error.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "win32_errors.h"

namespace cvd::services {

std::string FormatText(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  // The measuring pass consumes its argument list, so it works on a copy and the second pass uses
  // the original.
  va_copy(copy, args);
  int length = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string text;
  if (length > 0) {
    // The extra byte holds the terminating NUL, which the assign below leaves out.
    std::vector<char> buffer(static_cast<std::size_t>(length) + 1);
    std::vsnprintf(buffer.data(), buffer.size(), format, args);
    text.assign(buffer.data(), static_cast<std::size_t>(length));
  }
  va_end(args);
  return text;
}

std::string FormatLastError(std::size_t size) {
  long code = win32::GetLastError();
  const char* message = win32::ErrorMessage(code);
  if (message == nullptr || *message == '\0' || std::strlen(message) + 14 > size) return {};
  return FormatText("%s (0x%lx)", message, static_cast<unsigned long>(code));
}

}  // namespace cvd::services
