// printf formatting into a string: the whole text whatever its length, and the va_list form
// leaving the caller's arguments usable.
#include "platform/text/string_printf.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using cvd::StringPrintf;
using cvd::StringVPrintf;

TEST(StringPrintf, FormatsTheWholeText) {
  EXPECT_EQ(StringPrintf("Poll FAILED for %s. Error Code = %d", "10.0.0.7", -3),
            "Poll FAILED for 10.0.0.7. Error Code = -3");
  EXPECT_EQ(StringPrintf("%d%%", 50), "50%");
  EXPECT_EQ(StringPrintf("%s", ""), "");
  // Longer than any buffer a caller might have guessed.
  const std::string longName(5000, 'x');
  EXPECT_EQ(StringPrintf("<%s>", longName.c_str()), "<" + longName + ">");
  // A NUL written by %c is part of the text.
  EXPECT_EQ(StringPrintf("a%cb", 0), std::string("a\0b", 3));
}

// Two texts from one set of arguments, as a logger that writes a message twice does.
std::string Twice(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Twice(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string first = StringVPrintf(format, args);
  std::string second = StringVPrintf(format, args);
  va_end(args);
  return first + "|" + second;
}

TEST(StringPrintf, VaListFormLeavesTheArgumentsToTheCaller) {
  EXPECT_EQ(Twice("%s=%d", "level", 3), "level=3|level=3");
}

}  // namespace
