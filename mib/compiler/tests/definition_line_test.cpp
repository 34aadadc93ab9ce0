/*
 * Checks how file text becomes bounded lines, keywords and words, and how those words become codes
 * and numbers, all without a store. ReadBoundedLine is fed from string streams,
 * ParseDefinitionLine gets literal lines, and the code functions get single words. The tests share
 * no state, so their order does not matter. Expected codes are written as plain numbers, so a
 * changed code shows up here.
 */
#include "mib/compiler/definition_line.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "mib/compiler/code_tables.h"

namespace cvd::mib {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Copies the words into strings so that the matcher compares their text with the literals of the
// table.
std::vector<std::string> Words(const DefinitionLine& line) {
  return {line.words.begin(), line.words.end()};
}

// All five word slots are compared, so a keyword that reads fewer words must leave the rest empty:
// %mib fills one, %node two, %trap three and %leaf five.
TEST(DefinitionLine, SplitsKeywordWordsAndDescription) {
  struct Case {
    const char* line;
    Keyword keyword;
    std::array<const char*, 5> words;
    const char* description;
  } cases[] = {
      {"%mib IF-MIB", Keyword::kMib, {"IF-MIB", "", "", "", ""}, ""},
      {"%mib\tIF-MIB extra", Keyword::kMib, {"IF-MIB", "", "", "", ""}, ""},
      {"%leaf ifIndex 1.3.6.1.2.1.2.2.1.1 INTEGER read-only current --A unique value.",
       Keyword::kLeaf,
       {"ifIndex", "1.3.6.1.2.1.2.2.1.1", "INTEGER", "read-only", "current"},
       "A unique value."},
      // After the blanks that follow the last word, two characters are skipped whatever they are.
      {"%leaf a 1.3 INTEGER read-only current   xyText",
       Keyword::kLeaf,
       {"a", "1.3", "INTEGER", "read-only", "current"},
       "Text"},
      {"%leaf a 1.3 INTEGER read-only current --Up to -- here",
       Keyword::kLeaf,
       {"a", "1.3", "INTEGER", "read-only", "current"},
       "Up to "},
      {"%leaf a 1.3 INTEGER read-only current -",
       Keyword::kLeaf,
       {"a", "1.3", "INTEGER", "read-only", "current"},
       ""},
      {"%leaf a 1.3", Keyword::kLeaf, {"a", "1.3", "", "", ""}, ""},
      {"%trap linkDown 1.3.6.1.6.3.1.1.5 3 --A linkDown trap.",
       Keyword::kTrap,
       {"linkDown", "1.3.6.1.6.3.1.1.5", "3", "", ""},
       "A linkDown trap."},
      // A plain node reads two words only, so nothing after them can give it a syntax.
      {"%node system 1.3.6.1.2.1.1 INTEGER read-only",
       Keyword::kNode,
       {"system", "1.3.6.1.2.1.1", "", "", ""},
       ""},
      // A line that begins with a blank reads its keyword as its first word.
      {" %mib IF-MIB", Keyword::kMib, {"%mib", "", "", "", ""}, ""},
      {"\t%node iso 1", Keyword::kNode, {"%node", "iso", "", "", ""}, ""},
      {"%MIB IF-MIB", Keyword::kOther, {"", "", "", "", ""}, ""},
      {"%n0", Keyword::kN0, {"", "", "", "", ""}, ""},
      {"", Keyword::kOther, {"", "", "", "", ""}, ""},
      {"   ", Keyword::kOther, {"", "", "", "", ""}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    DefinitionLine line = ParseDefinitionLine(c.line);
    EXPECT_EQ(line.keyword, c.keyword);
    EXPECT_THAT(Words(line), ElementsAreArray(c.words));
    EXPECT_EQ(line.description, c.description);
  }
}

// An overlong word or description is cut at its limit, and the line goes on being parsed after it.
TEST(DefinitionLine, BoundsWordsAndDescriptions) {
  std::string longWord(300, 'w');
  DefinitionLine line = ParseDefinitionLine("%ev " + longWord + " label 1");
  EXPECT_EQ(line.words[0], std::string(kMaxWordLength, 'w'));
  EXPECT_EQ(line.words[1], "label");  // the rest of a long word is no word of its own

  std::string longText(400, 'd');
  line = ParseDefinitionLine("%trap t 1.3 1 --" + longText);
  EXPECT_EQ(line.description, std::string(kMaxDescriptionLength, 'd'));
}

TEST(DefinitionLine, ReadsBoundedLinesAndDiscardsTheTailOfALongOne) {
  // The newline is left out on purpose: "%node evil" is the tail of this line and must not come
  // back as a line of its own.
  std::string longLine = "%leaf a 1.3 INTEGER read-only current --" + std::string(600, 'x');
  // The explicit length of 13 keeps the text after the NUL, where a plain literal would end. The
  // reader is expected to drop the carriage return and to cut the line at the NUL.
  std::istringstream in(longLine + "%node evil 1.3.6.1.666\n" + "%node b 1.4\r\n" +
                        std::string("%node c\0 1.5\n", 13) + "last");
  std::vector<std::string> lines;
  // "last" has no newline, yet it must still be returned before the reader reports the end.
  for (std::string line; ReadBoundedLine(in, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].size(), kMaxLineLength);
  EXPECT_EQ(lines[0], longLine.substr(0, kMaxLineLength));
  EXPECT_EQ(lines[1], "%node b 1.4");
  EXPECT_EQ(lines[2], "%node c");
  EXPECT_EQ(lines[3], "last");

  std::istringstream empty("\n\n");
  // The old content shows that an empty line clears the string. Two newlines make two empty lines,
  // and the third read fails.
  std::string line = "stale";
  EXPECT_TRUE(ReadBoundedLine(empty, line));
  EXPECT_EQ(line, "");
  EXPECT_TRUE(ReadBoundedLine(empty, line));
  EXPECT_FALSE(ReadBoundedLine(empty, line));
}

// Syntax words match in either case, and a word that contains "string" counts as a string, as
// "xstringy" shows. An empty word gives the object identifier code 6, while unknown words such as
// Counter32 give 0.
TEST(CodeTables, MapSyntaxAccessAndStatusWords) {
  struct Case {
    const char* word;
    int code;
  } syntax[] = {
      {"INTEGER", 1},
      {"integer", 1},
      {"BIT", 2},
      {"BITS", 3},
      {"OctetString", 4},
      {"DisplayString", 4},
      {"xstringy", 4},
      {"NULL", 5},
      {"", 6},
      {"ObjectID", 6},
      {"OBJECT-ID", 6},
      {"IpAddress", 7},
      {"Counter", 8},
      {"Gauge", 9},
      {"TimeTicks", 10},
      {"UInteger32", 11},
      {"Opaque", 12},
      {"NsapAddress", 13},
      {"Counter64", 14},
      {"NetworkAddress", 15},
      {"Aggregate", 16},
      {"Counter32", 0},
      {"Integer32", 0},
      {"TruthValue", 0},
  };
  for (const Case& c : syntax) EXPECT_EQ(SyntaxCode(c.word), c.code) << c.word;

  // Access words are case-sensitive. An empty word gives 0, which stays distinct from the 7 of an
  // unknown word.
  Case access[] = {{"not-accessible", 1},
                   {"accessible-for-notify", 2},
                   {"read-only", 3},
                   {"read-write", 4},
                   {"read-create", 5},
                   {"write-only", 6},
                   {"", 0},
                   {"Read-Only", 7},
                   {"readonly", 7}};
  for (const Case& c : access) EXPECT_EQ(AccessCode(c.word), c.code) << c.word;

  // Status has no code for unknown: an empty or unrecognised word counts as mandatory, 1.
  Case status[] = {{"current", 2},   {"deprecated", 3}, {"obsolete", 4},
                   {"mandatory", 1}, {"", 1},           {"Current", 1}};
  for (const Case& c : status) EXPECT_EQ(StatusCode(c.word), c.code) << c.word;
}

TEST(CodeTables, ReadsNumbersAndNumericOids) {
  EXPECT_EQ(DecimalValue("42"), 42u);
  // A minus sign wraps modulo 2^32, so -1 becomes 4294967295.
  EXPECT_EQ(DecimalValue("-1"), 0xFFFFFFFFu);
  EXPECT_EQ(DecimalValue("+7x"), 7u);
  EXPECT_EQ(DecimalValue("abc"), 0u);
  EXPECT_EQ(DecimalValue(""), 0u);
  EXPECT_EQ(DecimalValue("99999999999999999999999"), DecimalValue("99999999999999999999999"));

  EXPECT_THAT(*ParseNumericOid("1.3.6.1"), ElementsAre(1, 3, 6, 1));
  EXPECT_THAT(*ParseNumericOid("0"), ElementsAre(0));
  EXPECT_THAT(*ParseNumericOid("1.4294967295"), ElementsAre(1, 4294967295u));
  // One bad arc refuses the whole OID. 4294967296 is one more than an arc can hold, and "1.03"
  // fails for its leading zero although "0" alone is accepted.
  for (const char* bad : {"", ".", "1.", ".1", "1..3", "1.03", "1.-1", "1.+1", "1.3x",
                          "1.4294967296", "1.99999999999", "a.b"}) {
    EXPECT_FALSE(ParseNumericOid(bad)) << bad;
  }
}

}  // namespace
}  // namespace cvd::mib
