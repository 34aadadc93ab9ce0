// The pieces of the window that are pure rules: the dump readers, the status texts and what
// the small dialogs show.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "mib/oidscope/dialogs_logic.h"
#include "mib/oidscope/dump_lines.h"
#include "mib/oidscope/scope_texts.h"

namespace cvd::oidscope {
namespace {

using ::testing::ElementsAre;
using ::testing::Optional;

// A run of blanks after a field shrinks to the one blank the field keeps, as in "ifIndex ". The
// description is taken as it stands, so the two blanks inside "A unique  value." survive.
TEST(DumpLinesTest, NodeLinesKeepTheirBlanks) {
  EXPECT_THAT(SplitNodeLine("ifIndex               ifEntry.1             integer         "
                            "read-only            current     A unique  value."),
              Optional(ElementsAre("ifIndex ", "ifEntry.1 ", "integer ", "read-only ", "current ",
                                   "A unique  value.")));
  // A kind word in the type column and an empty description.
  EXPECT_THAT(SplitNodeLine("ifTable  interfaces.2  table  not-accessible  -none-  "),
              Optional(ElementsAre("ifTable ", "interfaces.2 ", "table ", "not-accessible ",
                                   "-none- ", "")));
  // Five fields must come before the description: "a b c d" has only four and gives no result,
  // while the line above has five and gives an empty sixth.
  for (const char* bad : {"", "onlyoneword", "a b c d"}) {
    EXPECT_EQ(SplitNodeLine(bad), std::nullopt) << bad;
  }
}

// Three words come first, each with its trailing blank. The variable list keeps its brackets and
// the blank before them, and the rest is the description. An empty list still gives " ()", but a
// line without brackets gives an empty fourth field and "no list" as its description.
TEST(DumpLinesTest, TrapLinesSplitAtTheVariableList) {
  struct Case {
    const char* line;
    std::array<std::string, 5> fields;
  } cases[] = {
      {"linkDown snmpTraps 1.3.6.1.6.3.1.1.5 (ifIndex, ifAdminStatus) A link  went down. ",
       {"linkDown ", "snmpTraps ", "1.3.6.1.6.3.1.1.5 ", " (ifIndex, ifAdminStatus)",
        "A link  went down. "}},
      {"coldStart snmpTraps 1.3.6.1.6.3.1.1.5 () Started. ",
       {"coldStart ", "snmpTraps ", "1.3.6.1.6.3.1.1.5 ", " ()", "Started. "}},
      {"odd ent 1.2 no list", {"odd ", "ent ", "1.2 ", "", "no list"}},
  };
  for (const Case& c : cases) EXPECT_THAT(SplitTrapLine(c.line), Optional(c.fields)) << c.line;
  // A line with fewer than the three leading words gives no result.
  EXPECT_EQ(SplitTrapLine("two words"), std::nullopt);
}

// Samples both ends of the table, 0 and 12, and the numbers just outside it, -1 and 13. Only 0
// reads differently for a compile and a save.
TEST(StatusTextsTest, EveryCodeHasItsText) {
  struct Case {
    int status;
    const char* compile;
    const char* save;
  } cases[] = {
      {0, "Compilation successful", "Saved successfully"},
      {6, "File not accessible", "File not accessible"},
      {9, "Imports not compiled", "Imports not compiled"},
      {12, "Incomplete MIB", "Incomplete MIB"},
      {13, "Unknown Error", "Unknown Error"},
      {14, "Unknown Error", "Unknown Error"},
      {-1, "Unknown Error", "Unknown Error"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CompileStatusText(c.status), c.compile) << c.status;
    EXPECT_EQ(SaveStatusText(c.status), c.save) << c.status;
  }
}

TEST(DetailsDialogTest, NodesAndTraps) {
  // The flag says how the fields are read: false takes six as a node, true takes five as a trap.
  DetailsContent node = DetailsFor(
      {"ifIndex ", "ifEntry.1 ", "integer ", "read-only ", "current ", "A value."}, false);
  EXPECT_EQ(node.caption, "Details of node: ifIndex ");
  EXPECT_EQ(node.registrationLabel, "Registration");
  EXPECT_EQ(node.access, "read-only ");
  EXPECT_FALSE(node.variablesShown);
  EXPECT_TRUE(node.statusShown);
  EXPECT_TRUE(node.descriptionShown);

  // In a trap the fourth field is the variable list, not the access, and there is no status field.
  // The empty fifth field also hides the description.
  DetailsContent trap =
      DetailsFor({"linkDown ", "snmpTraps ", "1.3.6.1.6.3.1.1.5 ", " (ifIndex)", ""}, true);
  EXPECT_EQ(trap.caption, "Details of trap: linkDown ");
  EXPECT_EQ(trap.registrationLabel, "Enterprise Name");
  EXPECT_EQ(trap.typeLabel, "Enterprise Oid");
  EXPECT_EQ(trap.accessLabel, "Variables");
  EXPECT_TRUE(trap.variablesShown);
  EXPECT_EQ(trap.variables, " (ifIndex)");
  EXPECT_FALSE(trap.statusShown);
  EXPECT_FALSE(trap.descriptionShown);  // no description row for an empty description
}

// The first argument is true for the traps view, where only the fourth option can be chosen and 2
// becomes 4. In the other view 3 is kept, but 4 is disabled there and falls back to 1.
TEST(FindDialogTest, OptionsFollowTheView) {
  EXPECT_EQ(FindOptionsFor(true, 2), (FindOptions{false, false, false, true, 4}));
  EXPECT_EQ(FindOptionsFor(false, 3), (FindOptions{true, true, true, false, 3}));
  EXPECT_EQ(FindOptionsFor(false, 4), (FindOptions{true, true, true, false, 1}));
}

// Each number of the note packs two 16-bit parts: major and minor in the first, build and revision
// in the second. The line leaves out the build, so 3, 1, 7, 12 reads "3.1.12". The 65535 case
// fills every part, which shows that none spills into its neighbour or turns negative; a missing
// note reads as zeros.
TEST(AboutTest, VersionLineIsMajorMinorAndRevision) {
  struct Case {
    std::optional<fileversion::FileVersion> note;
    const char* line;
  } cases[] = {
      {fileversion::FileVersion{2u << 16, 2u}, "Version 2.0.2"},  // file version 2.0.0.2
      {fileversion::FileVersion{3u << 16 | 1u, 7u << 16 | 12u}, "Version 3.1.12"},
      {fileversion::FileVersion{65535u << 16 | 65535u, 65535u << 16 | 65535u},
       "Version 65535.65535.65535"},
      {std::nullopt, "Version 0.0.0"},
  };
  for (const Case& c : cases) EXPECT_EQ(VersionLine(c.note), c.line);
}

}  // namespace
}  // namespace cvd::oidscope
