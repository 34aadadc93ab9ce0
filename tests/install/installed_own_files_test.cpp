// What the suite's programs write in the prefix is the suite's: after the radio programs ran
// (their settings beside them, their logs written there), "remove" takes it all and leaves the
// machine as before, "keep" keeps the settings alone and the next install takes them. A prefix
// that holds only empty folders, and one that holds the state folder an uninstall kept, install.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "tests/install/installation.h"

namespace cvd::install::testing {
namespace {

using cvd::testing::FileText;

constexpr const char* kRadioSettings = "DataSource=NoSuchSource\n";

// The radio programs run from the program folder with their settings there: each fails at the
// radio database (there is none), after writing its log beside it.
void RunTheRadioPrograms(const Installation& tree) {
  std::ofstream(tree.bin() / "zarnserver.properties") << kRadioSettings;
  tree.program("Zarncmd", {"PURGE", "AVAIL"});
  tree.program("ZarnNetMon", {});
  tree.program("ZarnBrivoltPDC", {"127.0.0.1"});
  for (const char* log : {"ZarncmdLog.txt", "ZarnNetMonLog.txt", "ZarnBrivoltPDCLog.txt"})
    ASSERT_TRUE(fs::exists(tree.bin() / log)) << log;
}

class RadioFilesTest : public ::testing::TestWithParam<std::string> {};

TEST_P(RadioFilesTest, TheUninstallTakesTheLogsAndKeepsTheSettingsAsAnswered) {
  if (geteuid() != 0) GTEST_SKIP() << "installs system-wide, as root";
  Installation tree;
  const auto before = Contents(tree.root());
  auto installed = tree.install();
  ASSERT_EQ(installed.exitCode, 0) << installed.out << installed.err;
  ASSERT_NO_FATAL_FAILURE(RunTheRadioPrograms(tree));

  auto removed = tree.uninstall(GetParam());
  const std::string said = removed.out + removed.err;
  ASSERT_EQ(removed.exitCode, 0) << said;
  EXPECT_EQ(said.find("not the suite's"), std::string::npos) << said;
  if (GetParam() == "n") {
    EXPECT_TRUE(Contents(tree.root()) == before) << said;
    return;
  }
  // The logs sort before the settings.
  EXPECT_NE(said.find("kept in " + tree.prefix().string() +
                      ": bin/trapsink.ini bin/zarnserver.properties"),
            std::string::npos)
      << said;
  auto again = tree.install();
  ASSERT_EQ(again.exitCode, 0) << again.out << again.err;
  EXPECT_EQ(FileText(tree.bin() / "zarnserver.properties"), kRadioSettings);
}

INSTANTIATE_TEST_SUITE_P(Install, RadioFilesTest, ::testing::Values("n", "y"),
                         [](const auto& info) {
                           return std::string(info.param == "n" ? "Removed" : "Kept");
                         });

// A prefix that holds folders with nothing in them (an empty bin, as a user who deleted what an
// uninstall kept leaves it) installs, and the uninstall leaves those folders as they were.
class EmptyFoldersTest : public ::testing::TestWithParam<std::vector<const char*>> {};

TEST_P(EmptyFoldersTest, TheyBelongToNoOne) {
  if (geteuid() != 0) GTEST_SKIP() << "installs system-wide, as root";
  Installation tree;
  for (const char* folder : GetParam()) fs::create_directories(tree.prefix() / folder);
  const auto before = Contents(tree.root());
  auto installed = tree.install();
  ASSERT_EQ(installed.exitCode, 0) << installed.out << installed.err;
  auto removed = tree.uninstall("n");
  EXPECT_EQ(removed.exitCode, 0) << removed.out << removed.err;
  EXPECT_TRUE(Contents(tree.root()) == before) << removed.out << removed.err;
}

INSTANTIATE_TEST_SUITE_P(
    Install, EmptyFoldersTest,
    ::testing::Values(std::vector<const char*>{"bin"},
                      std::vector<const char*>{"bin", "share/halcyra/help", "notes"}),
    [](const auto& info) { return std::string(info.index == 0 ? "EmptyBin" : "EmptyTree"); });

// The state folder inside the prefix: what "keep" kept there, the state with the settings, the
// next install takes.
TEST(KeptStateTest, InsideThePrefixItInstallsAgain) {
  if (geteuid() != 0) GTEST_SKIP() << "installs system-wide, as root";
  Installation tree;
  auto env = tree.environment();
  env["CVD_ROOT"] = (tree.prefix() / "state").string();
  const std::vector<std::string> args{"--no-build",  "--no-start", "--build",
                                      CVD_BUILD_DIR, "--prefix",   tree.prefix().string()};
  const std::string script = std::string(CVD_SOURCE_DIR) + "/scripts/install";
  auto installed = tree.run(script, args, env);
  ASSERT_EQ(installed.exitCode, 0) << installed.out << installed.err;
  auto kept = tree.run(
      script, {"--uninstall", "--build", CVD_BUILD_DIR, "--prefix", tree.prefix().string()}, env);
  ASSERT_EQ(kept.exitCode, 0) << kept.out << kept.err;
  ASSERT_TRUE(fs::exists(tree.prefix() / "state" / "registry.db")) << kept.out;
  auto again = tree.run(script, args, env);
  EXPECT_EQ(again.exitCode, 0) << again.out << again.err;
}

// An installation whose folder was removed by hand (rm -rf of the prefix), then installed again
// at that prefix: what it left outside the prefix (the boot unit, the menu entries, their icons,
// the desktop entry) is named as that installation's leftovers with how to take them away, not
// as another program's; once they are taken away, the install goes on.
TEST(RemovedByHandTest, WhatItLeftIsNamedAndOnceTakenAwayItInstallsAgain) {
  if (geteuid() != 0) GTEST_SKIP() << "installs system-wide, as root";
  Installation tree;
  auto installed = tree.install();
  ASSERT_EQ(installed.exitCode, 0) << installed.out << installed.err;
  fs::remove_all(tree.prefix());

  auto refused = tree.install();
  const std::string said = refused.out + refused.err;
  ASSERT_EQ(refused.exitCode, 1) << said;
  const std::string left = ": left by the installation that was in " + tree.prefix().string() +
                           " (its folder was removed without its uninstall)";
  std::vector<fs::path> named;
  bool icon = false;
  std::istringstream lines(refused.err);
  for (std::string line; std::getline(lines, line);) {
    if (!line.starts_with("  /")) continue;
    EXPECT_TRUE(line.ends_with(left)) << line;
    named.emplace_back(line.substr(2, line.size() - 2 - left.size()));
    icon |= named.back().extension() == ".png";
  }
  EXPECT_NE(std::find(named.begin(), named.end(), tree.unit()), named.end()) << said;
  EXPECT_TRUE(icon) << said;
  EXPECT_NE(said.find("take them away by hand"), std::string::npos) << said;

  for (const auto& file : named) fs::remove(file);
  auto again = tree.install();
  EXPECT_EQ(again.exitCode, 0) << again.out << again.err;
}

}  // namespace
}  // namespace cvd::install::testing
