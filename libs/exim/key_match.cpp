/*
 * Splits a line at its first "=" without copying: the left part is searched for a key, the right
 * part is returned as a view, which stays valid only as long as the line's own text.
 */
#include "libs/exim/key_match.h"

#include <algorithm>
#include <cctype>

namespace cvd::exim {

namespace {

// std::toupper is undefined for negative values other than EOF, so a char above 0x7F must go
// through unsigned char first.
char Upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

}  // namespace

bool MatchesKey(std::string_view line, std::string_view key) {
  std::string_view keyPart = line.substr(0, line.find('='));
  auto found = std::search(keyPart.begin(), keyPart.end(), key.begin(), key.end(),
                           [](char a, char b) { return Upper(a) == Upper(b); });
  // std::search finds an empty key at the start, so without the first test an empty key would
  // match any line with text before its "=".
  return !key.empty() && found != keyPart.end();
}

std::string_view ValueOf(std::string_view line) {
  std::size_t equals = line.find('=');
  if (equals == std::string_view::npos) return {};
  std::string_view value = line.substr(equals + 1);
  std::size_t start = value.find_first_not_of(" \t");
  if (start == std::string_view::npos) return {};
  value.remove_prefix(start);
  // Only the first "=" splits and trailing blanks stay: "VarBind = toner = low" gives "toner =
  // low".
  return value.substr(0, value.find_first_of("\r\n"));
}

}  // namespace cvd::exim
