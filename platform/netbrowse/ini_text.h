// Reads the "[section]" and "name = value" lines that the network map and smb.conf share.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace cvd::netbrowse {

struct IniLine {
  int number = 0;          // 1-based line number in the text
  bool isSection = false;  // a "[...]" header: `section` holds what is between the brackets
  std::string section;
  std::string key;  // a "name = value" line, both trimmed
  std::string value;
  bool malformed = false;  // neither a header, a pair, a comment nor blank
};

// Blank lines and lines starting with '#' or ';' are left out. With `continuations` a line
// ending in a backslash goes on in the next line, as smb.conf writes long values.
std::vector<IniLine> ReadIniLines(std::string_view text, bool continuations);

}  // namespace cvd::netbrowse
