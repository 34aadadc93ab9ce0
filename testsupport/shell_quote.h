// One word of a command line that a POSIX shell reads (sh -c, script -c, a script a test
// writes), whatever it holds: blanks, $, quotes, backslashes. The word goes in single quotes,
// in which the shell takes every character as it is but the single quote itself: each of those
// closes the quotes, adds an escaped quote, and opens them again ('o'\''brien').
#pragma once

#include <string>
#include <string_view>

namespace cvd::testing {

inline std::string ShellQuote(std::string_view word) {
  std::string quoted = "'";
  for (char c : word) quoted += c == '\'' ? std::string_view("'\\''") : std::string_view(&c, 1);
  return quoted + "'";
}

}  // namespace cvd::testing
