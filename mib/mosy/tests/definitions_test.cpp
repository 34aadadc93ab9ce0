/*
 * Checks the text that OneLineDescription and WriteDefinitions produce from modules built in
 * memory. Short outputs are compared whole; the long one is measured and then read back through
 * DescriptionAsRead, which follows the steps of the program that later takes the file. Lines that
 * cannot be written are expected in the list of skipped ones.
 */
#include "mib/mosy/definitions.h"

#include <gtest/gtest.h>

#include <sstream>

namespace cvd::mosy {
namespace {

// What the store's compiler takes as the description of a line: after the last word, skip
// blanks, skip two characters, read up to the first "--".
std::string DescriptionAsRead(const std::string& line, int words) {
  std::size_t pos = 0;
  // The bound is inclusive because the keyword is a word too: with `words` at 5, six are passed
  // over, from "%leaf" to the status.
  for (int i = 0; i <= words; ++i) {
    while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
    while (pos < line.size() && line[pos] != ' ' && line[pos] != '\t') ++pos;
  }
  while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
  pos += 2;
  // Skipping the two hyphens can move past the end of a line without a description, where substr
  // would throw.
  if (pos >= line.size()) return {};
  std::string rest = line.substr(pos);
  return rest.substr(0, rest.find("--"));
}

TEST(OneLineDescription, FlattensAndBoundsTheText) {
  struct Case {
    std::string in;
    std::size_t limit;
    std::string out;
  };
  // The limit counts bytes after blanks are merged, and a blank left at the cut goes too: "abc
  // def" becomes "abc def", its first four bytes are "abc ", and "abc" remains. The "é" literal is
  // split in two because the hex escape would otherwise take in the "cd" behind it.
  const Case cases[] = {
      {"The number of\n          interfaces.\r\n", 259, "The number of interfaces."},
      {"\tleading and trailing  \t ", 259, "leading and trailing"},
      {"see -- note, a---b and ----", 259, "see - note, a-b and -"},
      {"abcdef", 4, "abcd"},
      {"ab\xc3\xa9"
       "cd",
       3, "ab"},  // the two bytes of "é" stay together
      {"abc  def", 4, "abc"},
      {"", 259, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(OneLineDescription(c.in, c.limit), c.out) << c.in;
}

DefModule OneLeafModule(std::string name, std::string description) {
  DefModule m;
  m.name = "T-MIB";
  DefObject leaf;
  leaf.kind = ObjectKind::Leaf;
  leaf.name = std::move(name);
  leaf.oid = {1, 3, 6, 1, 4, 1, 99, 1};
  leaf.syntax = "INTEGER";
  leaf.access = "read-only";
  leaf.status = "current";
  leaf.description = std::move(description);
  // The negative number checks that the sign reaches the "%ev" line.
  leaf.enums = {{"up", 1}, {"down", -2}};
  m.objects.push_back(leaf);
  return m;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(WriteDefinitions, WritesTheLeafWithItsNamedNumbers) {
  std::ostringstream out;
  std::vector<std::string> skipped;
  WriteDefinitions(OneLeafModule("tLeaf", "State -- of the\nthing."), out, skipped);
  EXPECT_EQ(out.str(),
            "%mib T-MIB\n"
            "%leaf tLeaf 1.3.6.1.4.1.99.1 INTEGER read-only current --State - of the thing.\n"
            "%ev tLeaf up 1\n"
            "%ev tLeaf down -2\n");
  EXPECT_TRUE(skipped.empty());
}

TEST(WriteDefinitions, KeepsLongDescriptionsInsideTheReadersBounds) {
  std::string description;
  for (int i = 0; i < 80; ++i) description += "word -- ";
  // With this name the line takes 252 bytes before its text starts, so a description of 259 bytes
  // would make 511. The length of the line as a whole therefore matters here, not just that of the
  // description.
  std::string longName(200, 'n');
  std::ostringstream out;
  std::vector<std::string> skipped;
  WriteDefinitions(OneLeafModule(longName, description), out, skipped);
  auto lines = Lines(out.str());
  ASSERT_GE(lines.size(), 2u);
  EXPECT_LE(lines[1].size(), kMaxLineLength);
  std::string read = DescriptionAsRead(lines[1], 5);
  EXPECT_LE(read.size(), kMaxDescriptionLength);
  // Without a lower bound the test would also pass if the description were dropped.
  EXPECT_GT(read.size(), 200u);
  EXPECT_EQ(read, lines[1].substr(lines[1].find(" --") + 3));  // nothing cut off by a "--"
  EXPECT_EQ(read.substr(0, 12), "word - word ");
}

TEST(WriteDefinitions, LeavesOutLinesWhoseWordsAreTooLong) {
  std::ostringstream out;
  std::vector<std::string> skipped;
  WriteDefinitions(OneLeafModule(std::string(257, 'x'), "d"), out, skipped);
  EXPECT_EQ(out.str(), "%mib T-MIB\n");
  EXPECT_EQ(skipped.size(), 1u);  // the leaf, and with it its named numbers
}

TEST(WriteDefinitions, WritesTrapsWithEnterpriseAndVariables) {
  DefModule m;
  m.name = "T-MIB";
  m.imports = {{"ifIndex", "IF-MIB"}};
  m.conventions = {{"Colour", "INTEGER", {{"red", 1}}}};
  // The empty description still leaves the closing "--" on the "%trap" line, and each variable
  // repeats the trap's name and enterprise.
  m.traps = {{"tAlarm", {1, 3, 6, 1, 4, 1, 99}, 7, "", {"ifIndex", "tLeaf"}}};
  std::ostringstream out;
  std::vector<std::string> skipped;
  WriteDefinitions(m, out, skipped);
  EXPECT_EQ(out.str(),
            "%mib T-MIB\n"
            "%imports ifIndex IF-MIB\n"
            "%textconv Colour INTEGER\n"
            "%es Colour red 1\n"
            "%trap tAlarm 1.3.6.1.4.1.99 7 --\n"
            "%trvar tAlarm 1.3.6.1.4.1.99 ifIndex\n"
            "%trvar tAlarm 1.3.6.1.4.1.99 tLeaf\n");
}

}  // namespace
}  // namespace cvd::mosy
