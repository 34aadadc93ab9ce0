// How the category file and the change-tracking agent's INI file match their lines: the part
// of a line before its first "=" (the whole line when there is none) is compared with a key
// ignoring case, and matches when it holds the key anywhere. "CatName = x", " catname=x" and
// "CATNAME" all match CatName.
#pragma once

#include <string>
#include <string_view>

namespace cvd::exim {

bool MatchesKey(std::string_view line, std::string_view key);

// The text after the first "=" of a line, without leading blanks, cut at the first CR or LF;
// empty when the line has no "=".
std::string_view ValueOf(std::string_view line);

}  // namespace cvd::exim
