#include "mib/oidscope/dump_lines.h"

namespace cvd::oidscope {

namespace {

// The word at the front of `s` with the blank that ends it; `s` keeps the rest from that
// blank on. Nothing when `s` holds no blank.
std::optional<std::string> TakeWord(std::string& s) {
  std::size_t blank = s.find(' ');
  if (blank == std::string::npos) return std::nullopt;
  std::string word = s.substr(0, blank + 1);
  s.erase(0, blank);
  return word;
}

void DropLeadingBlanks(std::string& s) { s.erase(0, s.find_first_not_of(' ')); }

}  // namespace

std::string TrimBlanks(const std::string& text) {
  std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::optional<std::array<std::string, 6>> SplitNodeLine(const std::string& line) {
  std::array<std::string, 6> fields;
  std::string s = line;
  for (int i = 0; i < 5; ++i) {
    std::optional<std::string> word = TakeWord(s);
    if (!word) return std::nullopt;
    fields[i] = *word;
    DropLeadingBlanks(s);
  }
  fields[5] = s;
  return fields;
}

std::optional<std::array<std::string, 5>> SplitTrapLine(const std::string& line) {
  std::array<std::string, 5> fields;
  std::string s = line;
  for (int i = 0; i < 3; ++i) {
    std::optional<std::string> word = TakeWord(s);
    if (!word) return std::nullopt;
    fields[i] = *word;
    // The blank that ends the enterprise OID opens the variable list.
    if (i < 2) DropLeadingBlanks(s);
  }
  std::size_t close = s.find(')');
  std::size_t taken = close == std::string::npos ? 0 : close + 1;
  fields[3] = s.substr(0, taken);
  s.erase(0, taken);
  DropLeadingBlanks(s);
  fields[4] = s;
  return fields;
}

}  // namespace cvd::oidscope
