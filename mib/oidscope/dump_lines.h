// The readers of the library's two text dumps: one "mymibs.out" line per node of a module, one
// "traps.out" line per trap. They rely only on the leading fields being single words, each
// ended by a blank, and on ")" closing a trap's variable list; every field keeps its blanks.
#pragma once

#include <array>
#include <optional>
#include <string>

namespace cvd::oidscope {

// Identifier, Registration, Type, Access, Status, Description. Nothing when one of the first
// five fields finds no blank.
std::optional<std::array<std::string, 6>> SplitNodeLine(const std::string& line);

// Trap Name, Enterprise Name, Enterprise Oid, Variables, Description. Nothing when one of the
// first three fields finds no blank; Variables is empty when no ")" follows.
std::optional<std::array<std::string, 5>> SplitTrapLine(const std::string& line);

// `text` without the blanks at either end (module names the library pads, node names the dump
// ends with a blank).
std::string TrimBlanks(const std::string& text);

}  // namespace cvd::oidscope
