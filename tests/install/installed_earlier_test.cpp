// An installation made by the install's earlier version: its records of the state folder in the
// state folder itself, none of the folders of its copy recorded (its uninstall took the
// prefix's folders that held its files as its own), and the program folder given the
// administrators' group by its install. An update with another group gives that group the
// program folder too; after the update, "remove" leaves the machine as before the first
// install. A record of a copy cut short in that version's format is completed by the install,
// as --uninstall says.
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

// Writes the record of a copy into `prefix` cut short that the earlier version left: the folder
// it copied into (`top`, the prefix or the highest folder above it the copy made), then what was
// there before (NUL-separated).
void EarlierCopyRecord(const fs::path& prefix, const fs::path& top,
                       const std::vector<fs::path>& there) {
  const fs::path record = prefix / ".copy-unfinished";
  {
    std::ofstream out(record);
    out << top.string() << '\0';
    for (const auto& path : there) out << path.string() << '\0';
  }
  fs::permissions(record, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                              fs::perms::others_read);
}

// What --uninstall says of such a record: it changes nothing, and says to run the install.
void UninstallSaysToRunTheInstall(const Installation& tree) {
  const auto before = Snapshot(tree.root());
  auto refused = tree.uninstall("n");
  const std::string said = refused.out + refused.err;
  EXPECT_NE(refused.exitCode, 0) << said;
  EXPECT_NE(said.find("nothing was removed. Run the install (scripts/install --prefix " +
                      tree.prefix().string() + "): it completes the copy"),
            std::string::npos)
      << said;
  EXPECT_EQ(Differences(before, Snapshot(tree.root())), "") << said;
}

// The earlier version's copy of an update, cut short: --uninstall says to run the install, which
// completes it.
TEST_F(EarlierInstallationTest, AnEarlierCopyRecordIsCompletedByTheInstall) {
  std::vector<fs::path> there;
  for (const auto& entry : fs::recursive_directory_iterator(tree_.prefix()))
    there.push_back(entry.path());
  there.push_back(tree_.prefix());
  EarlierCopyRecord(tree_.prefix(), tree_.prefix(), there);
  ASSERT_NO_FATAL_FAILURE(UninstallSaysToRunTheInstall(tree_));
  auto completed = update("sudo");
  EXPECT_EQ(completed.exitCode, 0) << completed.out << completed.err;
  EXPECT_FALSE(fs::exists(tree_.prefix() / ".copy-unfinished"));
}

// The earlier version's copy into a new prefix, cut short before the list of installed files
// it writes last: the tree's files are there, none of the installation's records. The advice
// followed ends in a working installation, which "remove" takes away again to the last file.
TEST(EarlierCopyTest, IntoANewPrefixTheAdviceEndsInAWorkingInstallation) {
  if (geteuid() != 0) GTEST_SKIP() << "installs system-wide, as root";
  Installation tree;
  const auto before = Contents(tree.root(), false);
  auto copied = RunProgram("/usr/bin/cmake",
                           {"--install", CVD_BUILD_DIR, "--prefix", tree.prefix().string()});
  ASSERT_EQ(copied.exitCode, 0) << copied.out << copied.err;
  fs::remove(tree.share() / "install-manifest.txt");
  // The copy made the prefix and the folder above it.
  EarlierCopyRecord(tree.prefix(), tree.prefix().parent_path(), {});
  ASSERT_NO_FATAL_FAILURE(UninstallSaysToRunTheInstall(tree));

  auto installed = tree.install();
  ASSERT_EQ(installed.exitCode, 0) << installed.out << installed.err;
  EXPECT_FALSE(fs::exists(tree.prefix() / ".copy-unfinished"));
  auto query = tree.program("kxsc", {"query", "KxReceiver"});
  EXPECT_EQ(query.exitCode, 0) << query.out << query.err;
  auto removed = tree.uninstall("n");
  EXPECT_EQ(removed.exitCode, 0) << removed.out << removed.err;
  EXPECT_EQ(Contents(tree.root(), false), before) << removed.out << removed.err;
}

}  // namespace
}  // namespace cvd::install::testing
