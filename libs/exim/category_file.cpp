/*
 * Turns category blocks into file text and back. FormatCategoryBlock drives a BlockWriter, and
 * std::visit hands each item to the ItemWriter overload for its type. In the other direction
 * ReadCategoryFile looks for category headers, ReadBlock splits what follows into sections,
 * ReadSection collects values by key, and a maker function builds the item. The reading functions
 * share one stream, and each goes on where the last one stopped. Key names tie the two directions
 * together: a key the writer uses must also stand in its section's key list and in the maker, or
 * its value is lost on reading.
 */
#include "libs/exim/category_file.h"

#include <charconv>
#include <limits>
#include <map>
#include <optional>

#include "db/odbc/text_value.h"
#include "libs/exim/key_match.h"

namespace cvd::exim {

namespace {

constexpr const char* kCategoryHeader = "[cvd - Category]";
constexpr const char* kDetailsHeader = "[CategoryDetails]";
constexpr const char* kFilesHeader = "[Files]";
constexpr const char* kRegistryHeader = "[Registry]";
constexpr const char* kEventsHeader = "[Events]";
constexpr const char* kTrapsHeader = "[Traps]";
constexpr const char* kEnd = "[End]";

// The keys of each section, in the order the writer writes them.
const std::vector<const char*> kDetailKeys = {"CatName", "Description", "Severity"};
const std::vector<const char*> kFileKeys = {"FileName", "DefFolder", "Severity", "Description",
                                            "RecommendedAction"};
const std::vector<const char*> kRegistryKeys = {"Key", "Value", "Severity", "Description",
                                                "RecommendedAction"};
const std::vector<const char*> kEventKeys = {"LogType",           "EventType", "CatId", "Source",
                                             "EventComputerName", "EventId",   "User",  "Severity",
                                             "Description",       "Comments"};
const std::vector<const char*> kTrapKeys = {"Source",     "EntOid",   "GenericId",
                                            "SpecificId", "Severity", "VarBind"};

// Builds one block's text, each line preceded by its line break.
class BlockWriter {
 public:
  // The first break ends the line before, the second leaves an empty line above the header.
  void header(const char* text) { out_.append("\n\n").append(text); }
  void close() { out_.append("\n").append(kEnd); }
  void text(const char* key, const std::string& value) {
    // Made valid first, then cut, so the cut works on well-formed UTF-8.
    std::string line = db::CutUtf8(db::ToValidUtf8(value), kWrittenTextBytes);
    // Each break character becomes one blank, so "a\r\nb" turns into "a", two blanks and "b", and
    // the length stays within the limit. A break left in would make the rest of the value read as
    // a line of its own.
    for (char& c : line)
      if (c == '\r' || c == '\n') c = ' ';
    out_.append("\n").append(key).append(" = ").append(line);
  }
  void number(const char* key, std::int32_t value) {
    out_.append("\n").append(key).append(" = ").append(std::to_string(value));
  }
  // Moves the text out, so the writer is spent afterwards.
  std::string take() { return std::move(out_); }

 private:
  std::string out_;
};

// Has one overload per alternative of CategoryItem; a new alternative does not compile in
// std::visit until it gets one here.
struct ItemWriter {
  BlockWriter& w;
  void operator()(const FileItem& item) {
    w.header(kFilesHeader);
    w.text("FileName", item.fileName);
    w.text("DefFolder", item.folder);
    w.number("Severity", item.severity);
    w.text("Description", item.description);
    w.text("RecommendedAction", item.recommendedAction);
    w.close();
  }
  void operator()(const RegistryItem& item) {
    w.header(kRegistryHeader);
    w.text("Key", item.key);
    w.text("Value", item.value);
    w.number("Severity", item.severity);
    w.text("Description", item.description);
    w.text("RecommendedAction", item.recommendedAction);
    w.close();
  }
  void operator()(const EventItem& item) {
    w.header(kEventsHeader);
    w.number("LogType", item.logType);
    w.number("EventType", item.eventType);
    w.number("CatId", item.catId);
    w.text("Source", item.source);
    w.text("EventComputerName", item.computer);
    w.number("EventId", item.eventId);
    w.text("User", item.user);
    w.number("Severity", item.severity);
    w.text("Description", item.description);
    w.text("Comments", item.comments);
    w.close();
  }
  void operator()(const TrapItem& item) {
    w.header(kTrapsHeader);
    w.text("Source", item.source);
    w.text("EntOid", item.entOid);
    w.number("GenericId", item.genericId);
    w.number("SpecificId", item.specificId);
    w.number("Severity", item.severity);
    w.text("VarBind", item.varBind);
    w.close();
  }
};

// The values of one section by key; a key missing from the file reads as empty or 0.
class SectionValues {
 public:
  // A key that occurs twice in a section keeps its last value.
  void set(const char* key, std::string_view value) { values_[key] = std::string(value); }
  std::string text(const char* key) const {
    auto found = values_.find(key);
    if (found == values_.end()) return {};
    return db::CutUtf8(db::ToValidUtf8(found->second), kReadTextBytes);
  }
  // A decimal number read as far as it goes, like atoi; no digits read as 0.
  std::int32_t number(const char* key) const {
    std::string value = text(key);
    const char* begin = value.c_str();
    // from_chars takes a minus sign but no plus, so the plus is stepped over here.
    if (*begin == '+') ++begin;
    long long number = 0;
    // Parsing stops at the first character that is no digit: "12abc" gives 12. With no digits
    // number is not written and stays 0, which is why it is initialised.
    std::from_chars(begin, value.c_str() + value.size(), number);
    // Parsed as long long so that a value just past 32 bits is clamped instead of wrapped:
    // 3000000000 becomes 2147483647.
    if (number > std::numeric_limits<std::int32_t>::max())
      return std::numeric_limits<std::int32_t>::max();
    if (number < std::numeric_limits<std::int32_t>::min())
      return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(number);
  }

 private:
  std::map<std::string, std::string, std::less<>> values_;
};

// A last line without a line break still counts, because getline fails only when it extracts
// nothing. The closing "[End]" of a written file is such a line.
bool ReadLine(std::istream& in, std::string& line) {
  return static_cast<bool>(std::getline(in, line));
}

// The lines up to the section's "[End]"; nothing when the file ends first.
std::optional<SectionValues> ReadSection(std::istream& in, const std::vector<const char*>& keys) {
  SectionValues values;
  std::string line;
  while (ReadLine(in, line)) {
    // Tested before the keys and consumed here, so ReadBlock does not see a section's own "[End]"
    // and take it for the block's.
    if (MatchesKey(line, kEnd)) return values;
    for (const char* key : keys) {
      if (!MatchesKey(line, key)) continue;
      // Stored under the spelling from the key list, not the one in the file, so the makers'
      // lookups find it whatever case the file used.
      values.set(key, ValueOf(line));
      break;
    }
  }
  return std::nullopt;
}

// The makers use designated initialisers, which must follow the order of the struct's members.
CategoryItem FileFrom(const SectionValues& v) {
  return FileItem{.fileName = v.text("FileName"),
                  .folder = v.text("DefFolder"),
                  .severity = v.number("Severity"),
                  .description = v.text("Description"),
                  .recommendedAction = v.text("RecommendedAction")};
}
CategoryItem RegistryFrom(const SectionValues& v) {
  return RegistryItem{.key = v.text("Key"),
                      .value = v.text("Value"),
                      .severity = v.number("Severity"),
                      .description = v.text("Description"),
                      .recommendedAction = v.text("RecommendedAction")};
}
CategoryItem EventFrom(const SectionValues& v) {
  return EventItem{.logType = v.number("LogType"),
                   .eventType = v.number("EventType"),
                   .catId = v.number("CatId"),
                   .source = v.text("Source"),
                   .computer = v.text("EventComputerName"),
                   .eventId = v.number("EventId"),
                   .user = v.text("User"),
                   .severity = v.number("Severity"),
                   .description = v.text("Description"),
                   .comments = v.text("Comments")};
}
CategoryItem TrapFrom(const SectionValues& v) {
  return TrapItem{.source = v.text("Source"),
                  .entOid = v.text("EntOid"),
                  .genericId = v.number("GenericId"),
                  .specificId = v.number("SpecificId"),
                  .severity = v.number("Severity"),
                  .varBind = v.text("VarBind")};
}

// Ties a section header to the keys read below it and to the maker for its item. The keys are held
// by reference, so the lists must live as long as the table; both are static here.
struct ItemSection {
  const char* header;
  const std::vector<const char*>& keys;
  CategoryItem (*make)(const SectionValues&);
};

const ItemSection kItemSections[] = {{kFilesHeader, kFileKeys, FileFrom},
                                     {kRegistryHeader, kRegistryKeys, RegistryFrom},
                                     {kEventsHeader, kEventKeys, EventFrom},
                                     {kTrapsHeader, kTrapKeys, TrapFrom}};

// The sections of one block, up to its closing "[End]" or the end of the file.
CategoryBlock ReadBlock(std::istream& in) {
  CategoryBlock block;
  std::string line;
  while (ReadLine(in, line)) {
    if (MatchesKey(line, kDetailsHeader)) {
      // Details cut off by the end of the file leave the name empty, and ReadCategoryFile then
      // drops the block. A second complete details section would replace the first.
      if (auto details = ReadSection(in, kDetailKeys)) {
        block.name = details->text("CatName");
        block.description = details->text("Description");
        block.severity = details->number("Severity");
      }
      continue;
    }
    bool item = false;
    for (const ItemSection& section : kItemSections) {
      if (!MatchesKey(line, section.header)) continue;
      // Items are appended as their sections close, so they keep the file's order even when kinds
      // are mixed.
      if (auto values = ReadSection(in, section.keys)) block.items.push_back(section.make(*values));
      item = true;
      break;
    }
    // Sections have taken their own "[End]" by now, so one met here closes the block.
    if (!item && MatchesKey(line, kEnd)) break;
  }
  return block;
}

}  // namespace

// A category "Routers" of severity 2 with no description and no items gives "\n\n[cvd -
// Category]\n\n[CategoryDetails]\nCatName = Routers\nDescription = \nSeverity =
// 2\n[End]\n\n[End]". Since it starts with line breaks, the text can be appended directly to a
// file that ends without one.
std::string FormatCategoryBlock(const CategoryBlock& block) {
  BlockWriter w;
  w.header(kCategoryHeader);
  w.header(kDetailsHeader);
  w.text("CatName", block.name);
  w.text("Description", block.description);
  w.number("Severity", block.severity);
  w.close();
  for (const CategoryItem& item : block.items) std::visit(ItemWriter{w}, item);
  // Written as a header, not with close(), which puts an empty line before the block's own
  // "[End]".
  w.header(kEnd);
  return w.take();
}

CategoryFile ReadCategoryFile(std::istream& in) {
  CategoryFile file;
  std::string line;
  while (ReadLine(in, line)) {
    if (!MatchesKey(line, kCategoryHeader)) continue;
    // Counted before the block is read, so a block dropped for its missing name still shows in
    // headers.
    ++file.headers;
    CategoryBlock block = ReadBlock(in);
    if (!block.name.empty()) file.blocks.push_back(std::move(block));
  }
  return file;
}

}  // namespace cvd::exim
