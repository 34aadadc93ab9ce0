// One line of the definitions file "mymibs.def": its keyword, its words and its description.
// The file comes from outside the library, so every read is bounded: a line keeps at most
// kMaxLineLength characters, a word kMaxWordLength and a description kMaxDescriptionLength.
#pragma once

#include <array>
#include <cstddef>
#include <istream>
#include <string>
#include <string_view>

namespace cvd::mib {

inline constexpr std::size_t kMaxLineLength = 511;
inline constexpr std::size_t kMaxWordLength = 256;
inline constexpr std::size_t kMaxDescriptionLength = 259;

// The keywords of the definitions file, numbered as the compiler has always numbered them.
enum class Keyword {
  kOther = 0,  // any other first word: the line is ignored
  kMib = 1,
  kNode = 2,
  kTable = 3,
  kRow = 4,
  kLeaf = 5,
  kN0 = 6,
  kEr = 7,
  kEi = 8,
  kEv = 9,
  kModule = 10,
  kTextConv = 11,
  kEs = 12,
  kTrap = 13,
  kTrVar = 14,
  kImports = 15,
};

// The keyword's id; the comparison is exact, case included.
Keyword KeywordId(std::string_view keyword);

bool IsObjectKeyword(Keyword keyword);

struct DefinitionLine {
  Keyword keyword = Keyword::kOther;
  std::array<std::string, 5> words;  // words[0] is word 1; words a line lacks are empty
  std::string description;
};

// Reads the next line without its line feed (and a carriage return before it). Characters
// after the first kMaxLineLength are discarded up to the line feed, and the line ends at a
// zero byte. False at the end of the input.
bool ReadBoundedLine(std::istream& in, std::string& line);

// Splits a line. The keyword is the first run of characters other than blank and tab. The
// words are read from the start of the line: the run there is skipped as the keyword, and each
// following run is the next word, so a line that begins with a blank reads its keyword as
// word 1. Each keyword reads its own number of words. The description of "%table", "%row",
// "%leaf" and "%trap" lines starts two characters after the blanks that follow the last word
// and ends before the first "--".
DefinitionLine ParseDefinitionLine(std::string_view line);

}  // namespace cvd::mib
