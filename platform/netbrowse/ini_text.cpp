/*
 * Splits the text into lines, joins continued ones, and sorts each into header, pair or malformed.
 * Malformed lines stay in the result with their number, so a caller can point at them.
 */
#include "platform/netbrowse/ini_text.h"

#include "platform/netbrowse/names.h"

namespace cvd::netbrowse {

std::vector<IniLine> ReadIniLines(std::string_view text, bool continuations) {
  std::vector<IniLine> lines;
  int number = 0;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string line(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    // A joined entry keeps the number of its first line, while the count moves on for each line
    // taken in.
    int first = ++number;
    // Joining comes before the comment test, so a comment ending in a backslash takes the next
    // line with it. "a = b \" followed by "  c" becomes "a = b c". On the text's last line the
    // backslash stays.
    while (continuations && !line.empty() && Trim(line).ends_with('\\') && !text.empty()) {
      line = Trim(line);
      line.pop_back();
      line = Trim(line);
      end = text.find('\n');
      line += " " + Trim(text.substr(0, end));
      text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
      ++number;
    }
    std::string trimmed = Trim(line);
    if (trimmed.empty() || trimmed[0] == '#' || trimmed[0] == ';') continue;
    IniLine entry;
    entry.number = first;
    if (trimmed.front() == '[') {
      // A lone "[" is malformed, as its last character is not ']'; "[]" is a section with an empty
      // name.
      entry.isSection = trimmed.back() == ']';
      entry.malformed = !entry.isSection;
      if (entry.isSection)
        entry.section = Trim(std::string_view(trimmed).substr(1, trimmed.size() - 2));
    } else if (std::size_t equals = trimmed.find('='); equals != std::string::npos) {
      // The first '=' splits, so "a = b=c" has the value "b=c"; "= x" has no key and is malformed.
      entry.key = Trim(std::string_view(trimmed).substr(0, equals));
      entry.value = Trim(std::string_view(trimmed).substr(equals + 1));
      entry.malformed = entry.key.empty();
    } else {
      entry.malformed = true;
    }
    lines.push_back(std::move(entry));
  }
  return lines;
}

}  // namespace cvd::netbrowse
