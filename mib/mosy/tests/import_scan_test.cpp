#include "mib/mosy/import_scan.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "testsupport/temp_dir.h"

namespace cvd::mosy {
namespace {

using ::testing::ElementsAre;

TEST(ImportedModules, ReadsTheModulesAfterFrom) {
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

TEST(MissingImports, FollowsImportsThroughTheSearchPath) {
  cvd::testing::TempDir dir;
  std::ofstream(dir / "A-MIB.mib")
      << "A-MIB DEFINITIONS ::= BEGIN\nIMPORTS b FROM B-MIB c FROM C-MIB;\nEND\n";
  std::ofstream(dir / "B-MIB.txt") << "B-MIB DEFINITIONS ::= BEGIN\nIMPORTS d FROM D-MIB;\nEND\n";
  std::ofstream(dir / "C-MIB") << "C-MIB DEFINITIONS ::= BEGIN\nIMPORTS b FROM B-MIB;\nEND\n";
  std::vector<std::string> path = {"/nonexistent", dir.path().string()};
  EXPECT_EQ(FindModuleFile("B-MIB", path), (dir / "B-MIB.txt").string());
  EXPECT_THAT(MissingImports((dir / "A-MIB.mib").string(), path),
              ElementsAre("D-MIB (imported by B-MIB)"));
}

}  // namespace
}  // namespace cvd::mosy
