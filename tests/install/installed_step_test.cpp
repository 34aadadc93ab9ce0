// An install whose step fails midway. The copy of the tree into a prefix on a file system that
// fills up: it says what failed and takes away what it had added, the folders above the prefix
// it made included; what was in the prefix before stays, and nothing is written elsewhere. A
// later step that fails (the event database on a server that does not answer): the uninstall
// program takes away what that run made. A copy cut short where nothing could take back what it
// added (the libraries not there yet): the uninstall program says how to complete the
// installation, which it then takes away.
#include <gtest/gtest.h>

#include <sstream>

#include "tests/install/installation.h"

namespace cvd::install::testing {
namespace {

struct FullDisk {
  const char* name;
  const char* prefix;  // below the full file system
  const char* before;  // shell commands that fill it first, in its folder
};

void PrintTo(const FullDisk& c, std::ostream* out) { *out << c.name; }

class FullDiskTest : public ::testing::TestWithParam<FullDisk> {
 protected:
  Installation tree_;
};

TEST_P(FullDiskTest, TheFailedStepTakesAwayWhatItAdded) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to mount a small file system";
  // The folder above the prefix, a file system of 6 MB of its own in a mount namespace of the
  // install's; its entries listed before and after, from inside.
  const fs::path disk = tree_.root() / "opt";
  fs::create_directory(disk);
  const auto outside = Contents(tree_.root());
  const std::string listing = "find . -mindepth 1 | LC_ALL=C sort";
  auto ran = RunProgram(
      "/usr/bin/unshare",
      {"--mount", "--propagation", "private", "--", "/bin/sh", "-c",
       "mount -t tmpfs -o size=6m none \"$0\" && cd \"$0\" && { " + std::string(GetParam().before) +
           "; } && " + listing + " && echo == && \"$@\"; code=$?; echo ==; " + listing +
           "; exit $code",
       disk.string(), std::string(CVD_SOURCE_DIR) + "/scripts/install", "--no-build", "--no-start",
       "--build", CVD_BUILD_DIR, "--prefix", (disk / GetParam().prefix).string()},
      tree_.environment());
  const std::string said = ran.out + ran.err;
  EXPECT_NE(ran.exitCode, 0) << said;
  // cmake folds its message at a width, so the words may stand on two lines.
  std::string words;
  std::istringstream err(ran.err);
  for (std::string word; err >> word;) words += word + ' ';
  EXPECT_NE(words.find("No space left on device"), std::string::npos) << said;
  EXPECT_NE(ran.err.find("cmake --install failed"), std::string::npos) << said;
  const auto first = ran.out.find("==\n"), last = ran.out.rfind("==\n");
  ASSERT_NE(first, last) << said;
  EXPECT_EQ(ran.out.substr(last + 3), ran.out.substr(0, first)) << said;
  EXPECT_EQ(Contents(tree_.root()), outside) << said;
}

INSTANTIATE_TEST_SUITE_P(
    Prefixes, FullDiskTest,
    ::testing::Values(FullDisk{"NewPrefix", "halcyra", "true"},
                      FullDisk{"FoldersAboveMade", "apps/suites/halcyra", "true"},
                      // An earlier install's folders, and a file of the user's there.
                      FullDisk{"FoldersThere", "halcyra",
                               "mkdir -p halcyra/bin halcyra/lib && echo mine >halcyra/bin/notes"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FailedStepTest, TheUninstallTakesAwayWhatTheRunLeft) {
  Installation tree;
  const auto before = Contents(tree.root());
  // No server listens on port 1.
  auto failed = tree.install({"--postgres", "cvddb", "--host", "127.0.0.1", "--port", "1"});
  ASSERT_NE(failed.exitCode, 0) << failed.out << failed.err;
  ASSERT_NE(failed.err.find("the event database could not be made"), std::string::npos)
      << failed.err;
  auto removed = tree.uninstall("n");
  EXPECT_EQ(removed.exitCode, 0) << removed.out << removed.err;
  EXPECT_EQ(Contents(tree.root()), before) << removed.out << removed.err;
}

TEST(FailedStepTest, AnUninstallWithoutItsLibrarySaysHowToCompleteTheInstallation) {
  Installation tree;
  const auto before = Contents(tree.root());
  auto installed = tree.install();
  ASSERT_EQ(installed.exitCode, 0) << installed.out << installed.err;
  fs::remove_all(tree.lib());
  const auto cut = Contents(tree.root());
  auto refused = tree.uninstall("n");
  EXPECT_NE(refused.exitCode, 0) << refused.out << refused.err;
  const std::string said = refused.out + refused.err;
  EXPECT_NE(said.find("libKxsIns.so"), std::string::npos) << said;
  EXPECT_NE(said.find("install --prefix '" + tree.prefix().string() + "'"), std::string::npos)
      << said;
  EXPECT_NE(said.find("nothing was removed"), std::string::npos) << said;
  EXPECT_EQ(Contents(tree.root()), cut) << said;

  auto completed = tree.install();
  ASSERT_EQ(completed.exitCode, 0) << completed.out << completed.err;
  auto removed = tree.uninstall("n");
  EXPECT_EQ(removed.exitCode, 0) << removed.out << removed.err;
  EXPECT_EQ(Contents(tree.root()), before) << removed.out << removed.err;
}

}  // namespace
}  // namespace cvd::install::testing
