// The settings file: line rules, look-ups with defaults, the program folder and the C number
// rules the programs read settings with.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "radio/common/c_numbers.h"
#include "radio/common/program_folder.h"
#include "radio/common/properties_file.h"
#include "testsupport/temp_dir.h"

namespace {

using cvd::radio::AtofText;
using cvd::radio::AtoiText;
using cvd::radio::ProgramFolder;
using cvd::radio::PropertiesError;
using cvd::radio::PropertiesFile;

// Binary mode keeps \r and \n as given. The temporary stream closes at the end of its statement,
// so the text is complete before Load, and a second call with the same folder replaces the file.
PropertiesFile LoadText(const cvd::testing::TempDir& dir, const std::string& text) {
  const auto path = dir.path() / "zarnserver.properties";
  std::ofstream(path, std::ios::binary) << text;
  PropertiesFile properties;
  properties.Load(path.string());
  return properties;
}

struct LineCase {
  const char* line;
  const char* key;  // nullptr: the line yields no entry
  const char* value;
};

TEST(PropertiesFile, ReadsEachKindOfLine) {
  // The first '=' splits the line, so Url keeps its later "a=b"; blanks, tabs and \r are cut
  // around both parts. A '#' starts a comment only as the first character that is not blank. An
  // empty value makes an entry, an empty key does not.
  const LineCase cases[] = {
      {"DataSource=ZIRez", "DataSource", "ZIRez"},
      {"  NetMonLogLevel \t=   3  \r", "NetMonLogLevel", "3"},
      {"Url = jdbc:odbc:ZIRez;a=b # not a comment", "Url", "jdbc:odbc:ZIRez;a=b # not a comment"},
      {"Empty=", "Empty", ""},
      {"Spaced key = v", "Spaced key", "v"},
      {"   # NetMonLogLevel=3", nullptr, nullptr},
      {"#DataSource=x", nullptr, nullptr},
      {"=value", nullptr, nullptr},
      {"  =value", nullptr, nullptr},
      {"no equals sign", nullptr, nullptr},
      {"", nullptr, nullptr},
      {" \t ", nullptr, nullptr},
  };
  cvd::testing::TempDir dir;
  for (const LineCase& c : cases) {
    PropertiesFile properties = LoadText(dir, std::string(c.line) + "\n");
    if (c.key == nullptr) {
      EXPECT_TRUE(properties.entries().empty()) << c.line;
      continue;
    }
    // Stops the test on a mismatch, since entries()[0] needs an entry.
    ASSERT_EQ(properties.entries().size(), 1u) << c.line;
    EXPECT_EQ(properties.entries()[0].first, c.key) << c.line;
    EXPECT_EQ(properties.entries()[0].second, c.value) << c.line;
  }
}

TEST(PropertiesFile, FirstOfEqualKeysWinsAndKeysCompareWithCase) {
  cvd::testing::TempDir dir;
  PropertiesFile properties =
      LoadText(dir, "NetMonPollInterval=15\nnetmonpollinterval=20\nNetMonPollInterval=30\n");
  // All three lines stay in entries(), and Get returns the first exact match, 15 rather than 30. A
  // key that differs only in case is a miss and gives the default, here the number 10 as text.
  EXPECT_EQ(properties.Get("NetMonPollInterval", 10), "15");
  EXPECT_EQ(properties.Get("netmonpollinterval", 10), "20");
  EXPECT_EQ(properties.Get("NETMONPOLLINTERVAL", 10), "10");
  EXPECT_EQ(properties.Get("DataSource", "ZIRez"), "ZIRez");
  EXPECT_EQ(properties.entries().size(), 3u);
}

TEST(PropertiesFile, ReadsALongLineAsSeveralLines) {
  // 1023 characters make one line; what follows on the same line is read as the next line.
  cvd::testing::TempDir dir;
  // "Long=" has 5 characters, so 1018 more fill the 1023 exactly and "Tail=yes" becomes an entry
  // of its own.
  const std::string first = "Long=" + std::string(1018, 'x');
  PropertiesFile properties = LoadText(dir, first + "Tail=yes\nLast=1\n");
  ASSERT_EQ(properties.entries().size(), 3u);
  EXPECT_EQ(properties.Get("Long", ""), std::string(1018, 'x'));
  EXPECT_EQ(properties.Get("Tail", ""), "yes");
  EXPECT_EQ(properties.Get("Last", ""), "1");
}

TEST(PropertiesFile, MissingFileThrowsTheProgramsMessage) {
  cvd::testing::TempDir dir;
  const std::string path = (dir.path() / "absent.properties").string();
  PropertiesFile properties;
  // Caught by hand, because the exact text is checked as well as the type. FAIL is reached only
  // when Load returns.
  try {
    properties.Load(path);
    FAIL() << "no exception";
  } catch (const PropertiesError& error) {
    EXPECT_EQ(std::string(error.what()), "Could not open '" + path + "' for reading properties.");
  }
}

TEST(CNumbers, ReadLikeAtoiAndAtof) {
  // Leading blanks are skipped and reading stops at the first character that does not fit; text
  // without a number gives 0. Values outside int stop at its limits. The lowest int is written as
  // a subtraction, since 2147483648 itself does not fit in a 32-bit int.
  const std::pair<const char*, int> integers[] = {{"10", 10},
                                                  {"  42xyz", 42},
                                                  {"-7", -7},
                                                  {"+3", 3},
                                                  {"", 0},
                                                  {"abc", 0},
                                                  {"99999999999", 2147483647},
                                                  {"-99999999999", -2147483647 - 1}};
  for (const auto& [text, expected] : integers) EXPECT_EQ(AtoiText(text), expected) << text;
  EXPECT_DOUBLE_EQ(AtofText("-61.5"), -61.5);
  EXPECT_DOUBLE_EQ(AtofText(" 12dB"), 12.0);
  EXPECT_DOUBLE_EQ(AtofText("n/a"), 0.0);
}

TEST(ProgramFolder, TakesTheTextUpToTheLastSlash) {
  // A slash in first place does not count as a folder, so "/ZarnNetMon" gives "./" just like a
  // bare name.
  const std::pair<const char*, const char*> cases[] = {
      {"/opt/zarnox/bin/ZarnNetMon", "/opt/zarnox/bin/"},
      {"bin/ZarnNetMon", "bin/"},
      {"./ZarnNetMon", "./"},
      {"ZarnNetMon", "./"},
      {"/ZarnNetMon", "./"},
  };
  for (const auto& [path, folder] : cases) EXPECT_EQ(ProgramFolder(path), folder) << path;
}

}  // namespace
