// printf-style formatting into a std::string, for the many log and message texts that are
// given as printf formats.
//
//   std::string line = cvd::StringPrintf("Poll FAILED for %s. Error Code = %d", name, code);
#pragma once

#include <cstdarg>
#include <string>

namespace cvd {

// The whole formatted text, however long; empty when the format cannot be formatted.
std::string StringPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The same for a function that takes its own variable arguments; `args` is left untouched
// for the caller to end.
std::string StringVPrintf(const char* format, va_list args) __attribute__((format(printf, 1, 0)));

}  // namespace cvd
