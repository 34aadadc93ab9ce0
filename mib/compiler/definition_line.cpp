/*
 * Reads the definitions file one bounded line at a time and splits each line into a keyword, its
 * words and, for some keywords, a description. ReadBoundedLine takes the characters off the
 * stream; ParseDefinitionLine then looks the first run up in kKeywords, and the entry found
 * decides how many words are read and whether a description follows. A first run that is not in
 * the table gives a line of kOther with nothing else filled in.
 */
#include "mib/compiler/definition_line.h"

#include <algorithm>

namespace cvd::mib {
namespace {

// wordCount must not exceed 5, the size of DefinitionLine::words, because the parser writes that
// many elements without checking.
struct KeywordEntry {
  std::string_view text;
  Keyword id;
  std::size_t wordCount;
  bool description;
};

constexpr KeywordEntry kKeywords[] = {
    {"%mib", Keyword::kMib, 1, false},
    {"%node", Keyword::kNode, 2, false},
    {"%table", Keyword::kTable, 5, true},
    {"%row", Keyword::kRow, 5, true},
    {"%leaf", Keyword::kLeaf, 5, true},
    {"%n0", Keyword::kN0, 0, false},
    {"%er", Keyword::kEr, 0, false},
    {"%ei", Keyword::kEi, 0, false},
    {"%ev", Keyword::kEv, 3, false},
    {"%module", Keyword::kModule, 2, false},
    {"%textconv", Keyword::kTextConv, 2, false},
    {"%es", Keyword::kEs, 3, false},
    {"%trap", Keyword::kTrap, 3, true},
    {"%trvar", Keyword::kTrVar, 3, false},
    {"%imports", Keyword::kImports, 2, false},
};

const KeywordEntry* EntryOf(std::string_view keyword) {
  for (const KeywordEntry& entry : kKeywords) {
    if (entry.text == keyword) return &entry;
  }
  return nullptr;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::size_t SkipBlanks(std::string_view line, std::size_t pos) {
  while (pos < line.size() && IsBlank(line[pos])) ++pos;
  return pos;
}

std::size_t SkipRun(std::string_view line, std::size_t pos) {
  while (pos < line.size() && !IsBlank(line[pos])) ++pos;
  return pos;
}

}  // namespace

Keyword KeywordId(std::string_view keyword) {
  const KeywordEntry* entry = EntryOf(keyword);
  return entry != nullptr ? entry->id : Keyword::kOther;
}

bool IsObjectKeyword(Keyword keyword) {
  return keyword == Keyword::kNode || keyword == Keyword::kModule || keyword == Keyword::kTable ||
         keyword == Keyword::kRow || keyword == Keyword::kLeaf;
}

bool ReadBoundedLine(std::istream& in, std::string& line) {
  line.clear();
  if (!in.good()) return false;
  // Straight from the stream's buffer: a stream call per character cost more than the rest of
  // the compile of a line.
  std::streambuf* buffer = in.rdbuf();
  bool any = false;
  // c is an int so that the byte 0xFF stays distinct from the end of the input.
  for (int c; (c = buffer->sbumpc()) != std::char_traits<char>::eof();) {
    any = true;
    if (c == '\n') break;
    if (line.size() < kMaxLineLength) line.push_back(static_cast<char>(c));
  }
  // A last line without a line feed still counts, and an empty line returns true with empty text.
  // Only a read that got no character at all is the end; the stream's state is set by hand because
  // sbumpc bypasses it.
  if (!any) {
    in.setstate(std::ios::eofbit);
    return false;
  }
  line.resize(std::min(line.size(), line.find('\0')));
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

DefinitionLine ParseDefinitionLine(std::string_view line) {
  DefinitionLine parsed;
  std::size_t keywordStart = SkipBlanks(line, 0);
  const KeywordEntry* entry =
      EntryOf(line.substr(keywordStart, SkipRun(line, keywordStart) - keywordStart));
  if (entry == nullptr) return parsed;
  parsed.keyword = entry->id;

  std::size_t pos = SkipRun(line, 0);
  for (std::size_t i = 0; i < entry->wordCount; ++i) {
    std::size_t start = SkipBlanks(line, pos);
    pos = SkipRun(line, start);
    // pos is already past the whole run, so the cut tail of a long word never spills into the next
    // one. At the end of the line start equals pos and the word becomes empty.
    parsed.words[i] = line.substr(start, std::min(pos - start, kMaxWordLength));
  }
  if (!entry->description) return parsed;

  std::size_t start = SkipBlanks(line, pos) + 2;
  // The two skipped characters can lie past the end, where substr would throw.
  if (start >= line.size()) return parsed;
  std::string_view text = line.substr(start);
  // The search starts after the two skipped characters: a rest of "  --Speed--" gives "Speed",
  // while without a closing "--" the text runs to the end of the line.
  text = text.substr(0, text.find("--"));
  parsed.description = text.substr(0, kMaxDescriptionLength);
  return parsed;
}

}  // namespace cvd::mib
