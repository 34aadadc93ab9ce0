#include "platform/text/string_printf.h"

#include <cstdio>

namespace cvd {

std::string StringVPrintf(const char* format, va_list args) {
  // The first pass only measures; each pass needs its own copy of the arguments.
  va_list measure;
  va_copy(measure, args);
  const int length = std::vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
  if (length <= 0) return {};
  // The string's own terminator takes the NUL that vsnprintf writes.
  std::string text(static_cast<std::size_t>(length), '\0');
  va_list write;
  va_copy(write, args);
  std::vsnprintf(text.data(), text.size() + 1, format, write);
  va_end(write);
  return text;
}

std::string StringPrintf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = StringVPrintf(format, args);
  va_end(args);
  return text;
}

}  // namespace cvd
