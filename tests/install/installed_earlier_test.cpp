// An installation made by the install's earlier version: its records of the state folder in the
// state folder itself, none of the folders of its copy recorded (its uninstall took the
// prefix's folders that held its files as its own), and the program folder given the
// administrators' group by its install. An update with another group gives that group the
// program folder too; after the update, "remove" leaves the machine as before the first
// install. A record of a copy cut short in that version's format says exactly what to do.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "tests/install/installation.h"

namespace cvd::install::testing {
namespace {

using cvd::testing::FileText;

// The lines of `text` that `keep` keeps, joined again.
template <typename Keep>
std::string Filtered(const std::string& text, Keep keep) {
  std::istringstream in(text);
  std::string kept;
  for (std::string line; std::getline(in, line);)
    if (keep(line)) kept += line + "\n";
  return kept;
}

class EarlierInstallationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "installs system-wide, as root";
    auto other = Nobody();
    if (!other) GTEST_SKIP() << "no account nobody";
    member_ = *other;
    before_ = Contents(tree_.root(), false);
    auto installed = tree_.install();
    ASSERT_EQ(installed.exitCode, 0) << installed.out << installed.err;
    earlierLayout();
  }

  // What the earlier version left: the records in the state folder itself, the state folder's
  // record without its format line, and no folder in the prefix recorded.
  void earlierLayout() const {
    MoveRecordsToTheStateFolder(tree_.state());
    const std::string prefix = tree_.prefix().string();
    auto outsideThePrefix = [&](const std::string& line) {
      return !(line == prefix + "/" || (line.starts_with(prefix + "/") && line.ends_with("/")));
    };
    Rewrite(tree_.state() / "setup-folders.txt", outsideThePrefix);
    Rewrite(tree_.share() / "setup-manifest.txt", outsideThePrefix);
    Rewrite(tree_.state() / "setup-state.txt",
            [](const std::string& line) { return line.starts_with('/'); });
  }
  template <typename Keep>
  static void Rewrite(const fs::path& file, Keep keep) {
    const std::string kept = Filtered(FileText(file), keep);
    std::ofstream(file) << kept;
  }

  ProgramResult update(const std::string& group) const {
    return tree_.installAndStart({{"CVD_ADMIN_GROUP", group}}, {"--no-start"});
  }

  Account member_;
  Installation tree_;
  std::map<std::string, Content> before_;
};

// The earlier install gave the program folder its group (sudo), and the MIB compiler of a
// member wrote its store there; the new group takes both over.
TEST_F(EarlierInstallationTest, AnUpdateGivesTheNewGroupTheProgramFolder) {
  struct stat info {};
  ASSERT_EQ(stat(tree_.bin().c_str(), &info), 0);
  ASSERT_NE(info.st_gid, member_.gid);
  const fs::path store = tree_.bin() / "mymibs.bin";
  std::ofstream(store) << "compiled\n";
  ASSERT_EQ(chown(store.c_str(), 0, info.st_gid), 0);
  auto updated = update(member_.group);
  ASSERT_EQ(updated.exitCode, 0) << updated.out << updated.err;
  for (const fs::path& folder : {tree_.state(), tree_.bin()}) {
    ASSERT_EQ(stat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_gid, member_.gid) << folder;
    EXPECT_EQ(info.st_mode & 07777, 02775u) << folder;
  }
  ASSERT_EQ(stat(store.c_str(), &info), 0);
  EXPECT_EQ(info.st_gid, member_.gid);
}

TEST_F(EarlierInstallationTest, RemoveAfterAnUpdateLeavesTheMachineAsBefore) {
  auto updated = update("sudo");
  ASSERT_EQ(updated.exitCode, 0) << updated.out << updated.err;
  auto removed = tree_.uninstall("n");
  EXPECT_EQ(removed.exitCode, 0) << removed.out << removed.err;
  EXPECT_EQ(Contents(tree_.root(), false), before_) << removed.out << removed.err;
}

// A copy cut short by the earlier version left its record: the folder it copied into, then
// what was there before (NUL-separated). The install and --uninstall refuse it, change nothing,
// and say what to do; done so, the install completes.
TEST_F(EarlierInstallationTest, AnEarlierCopyRecordSaysWhatToDo) {
  const fs::path record = tree_.prefix() / ".copy-unfinished";
  {
    std::ofstream out(record);
    out << tree_.prefix().string() << '\0';
    for (const auto& entry : fs::recursive_directory_iterator(tree_.prefix()))
      if (entry.path() != record) out << entry.path().string() << '\0';
  }
  fs::permissions(record, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                              fs::perms::others_read);
  const auto before = Snapshot(tree_.root());
  const std::string step = "Remove it (rm " + record.string() + ") and run the install again";
  for (const auto& refused : {update("sudo"), tree_.uninstall("n")}) {
    const std::string said = refused.out + refused.err;
    EXPECT_NE(refused.exitCode, 0) << said;
    EXPECT_NE(said.find(step), std::string::npos) << said;
    EXPECT_NE(said.find("nothing was removed"), std::string::npos) << said;
    EXPECT_EQ(Differences(before, Snapshot(tree_.root())), "") << said;
  }
  fs::remove(record);
  auto completed = update("sudo");
  EXPECT_EQ(completed.exitCode, 0) << completed.out << completed.err;
}

}  // namespace
}  // namespace cvd::install::testing
