/*
 * Turns the calling thread's last error into message text followed by its code in hexadecimal.
 */
#include "services/shell/last_error_text.h"

#include <cstdio>
#include <cstring>

#include "platform/win32/win32_errors.h"

namespace cvd::services {

std::string FormatLastError(std::size_t size) {
  long code = win32::GetLastError();
  const char* message = win32::ErrorMessage(code);
  // With the default size of 256, a message of 242 characters passes and one of 243 gives an empty
  // string.
  if (message == nullptr || *message == '\0' || std::strlen(message) + 14 > size) return {};
  char hex[24];
  std::snprintf(hex, sizeof hex, " (0x%lx)", static_cast<unsigned long>(code));
  return message + std::string(hex);
}

}  // namespace cvd::services
