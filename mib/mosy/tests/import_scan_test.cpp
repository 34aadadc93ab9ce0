/*
 * Checks the scans that work on the text of a module: which modules it imports, which word follows
 * a clause of a definition, and which imports cannot be found in the search path. The first two
 * get their text as strings; the last follows real files in a temporary folder.
 */
#include "mib/mosy/import_scan.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "testsupport/temp_dir.h"

namespace cvd::mosy {
namespace {

using ::testing::ElementsAre;

TEST(ImportedModules, ReadsTheModulesAfterFrom) {
  // Three names after FROM must not count: one in a comment ahead of the imports, one in a comment
  // between two of them, and one behind the semicolon that closes the list.
  const char* text =
      "X-MIB DEFINITIONS ::= BEGIN\n"
      "-- IMPORTS Nothing FROM COMMENT-MIB;\n"
      "IMPORTS\n"
      "    MODULE-IDENTITY, OBJECT-TYPE FROM SNMPv2-SMI -- FROM OTHER-MIB\n"
      "    DisplayString FROM SNMPv2-TC\n"
      "    ifIndex FROM IF-MIB;\n"
      "xObjects OBJECT IDENTIFIER ::= { x 1 } -- FROM LATER-MIB\n";
  EXPECT_THAT(ImportedModules(text), ElementsAre("SNMPv2-SMI", "SNMPv2-TC", "IF-MIB"));
  EXPECT_TRUE(ImportedModules("X DEFINITIONS ::= BEGIN\nEND\n").empty());
}

TEST(DeclaredClauses, ReadsTheWordAfterAClauseOfEachDefinition) {
  // The second "--" on the SYNTAX line closes that comment, and the word STATUS inside the quoted
  // description is no clause.
  const DeclaredClauses clauses(
      "X-MIB DEFINITIONS ::= BEGIN\n"
      "-- xOld OBJECT-TYPE SYNTAX Gauge STATUS mandatory ::= { x 9 }\n"
      "xOld OBJECT-TYPE\n"
      "    SYNTAX Counter -- not Gauge --\n"
      "    ACCESS read-only\n"
      "    STATUS deprecated\n"
      "    DESCRIPTION \"Its STATUS word is above.\"\n"
      "    ::= { x 1 }\n"
      "xNew OBJECT-TYPE SYNTAX INTEGER { up(1) } MAX-ACCESS read-only STATUS current\n"
      "    ::= { x 2 }\n"
      "xOld OBJECT-TYPE SYNTAX Gauge ACCESS read-only STATUS obsolete ::= { x 3 }\n"
      "xGroup OBJECT IDENTIFIER ::= { x 4 }\n"
      "xBare OBJECT-TYPE ::= { x 5 } STATUS current\n"
      "END\n");
  struct Case {
    const char* name;
    const char* clause;
    std::optional<std::string> word;
  } cases[] = {
      {"xOld", "SYNTAX", "Counter"},  // the first definition, comments left out
      {"xOld", "STATUS", "deprecated"},     {"xOld", "ACCESS", "read-only"},
      {"xNew", "SYNTAX", "INTEGER"},        {"xNew", "STATUS", "current"},
      {"xNew", "ACCESS", std::nullopt},     {"xGroup", "STATUS", std::nullopt},  // no OBJECT-TYPE
      {"xBare", "STATUS", std::nullopt},  // nothing before "::="
      {"xMissing", "STATUS", std::nullopt},
  };
  // Asking xNew for "ACCESS" finds nothing although it has "MAX-ACCESS", so a clause must match as
  // a whole word.
  for (const Case& c : cases) {
    EXPECT_EQ(clauses.find(c.name, c.clause), c.word) << c.name << " " << c.clause;
  }
  EXPECT_EQ(DeclaredClauses("").find("xOld", "STATUS"), std::nullopt);
}

TEST(MissingImports, FollowsImportsThroughTheSearchPath) {
  cvd::testing::TempDir dir;
  // The unnamed stream is closed at the end of its statement, so the text is on disk before the
  // scan reads it.
  std::ofstream(dir / "A-MIB.mib")
      << "A-MIB DEFINITIONS ::= BEGIN\nIMPORTS b FROM B-MIB c FROM C-MIB;\nEND\n";
  std::ofstream(dir / "B-MIB.txt") << "B-MIB DEFINITIONS ::= BEGIN\nIMPORTS d FROM D-MIB;\nEND\n";
  std::ofstream(dir / "C-MIB") << "C-MIB DEFINITIONS ::= BEGIN\nIMPORTS b FROM B-MIB;\nEND\n";
  // A folder that does not exist is passed over, and the search goes on with the next one.
  std::vector<std::string> path = {"/nonexistent", dir.path().string()};
  EXPECT_EQ(FindModuleFile("B-MIB", path), (dir / "B-MIB.txt").string());
  // B-MIB is reached twice, from A-MIB and through C-MIB, yet its missing import D-MIB is reported
  // once, with the module that asks for it.
  EXPECT_THAT(MissingImports((dir / "A-MIB.mib").string(), path),
              ElementsAre("D-MIB (imported by B-MIB)"));
}

}  // namespace
}  // namespace cvd::mosy
