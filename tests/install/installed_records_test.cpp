// Root's install and uninstall in a state folder that the administrators' group may write (the
// group is nogroup here, its member nobody): root writes no record through a link a member put
// in its place, uses no record a member could have written, changes no file of a member's that
// merely looks like the suite's, and what "remove" leaves of the members' files it names. A
// state folder whose records a member moved aside is not taken for a first install's, and no
// entry's name forges a line of the record of what the state folder held.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "tests/install/installation.h"

namespace cvd::install::testing {
namespace {

using cvd::testing::FileText;

class InstalledRecordsTest : public MemberInstallationTest {
 protected:
  void SetUp() override {
    MemberInstallationTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // A file of root's alone, outside every folder of the suite.
    std::ofstream(secret()) << "root's own\n";
    fs::permissions(secret(), fs::perms::owner_read | fs::perms::owner_write);
  }

  // A shell command line as the member (its own group only, the administrators' group).
  void asMember(const std::string& command) const {
    auto ran = RunProgram(
        "/usr/bin/setpriv",
        {"--reuid=" + std::to_string(member_.uid), "--regid=" + std::to_string(member_.gid),
         "--clear-groups", "/bin/sh", "-c", "cd \"$0\" && " + command, tree_.state().string()});
    ASSERT_EQ(ran.exitCode, 0) << command << ": " << ran.err;
  }
  fs::path secret() const { return tree_.root() / "secret"; }
};

// A member put a link to a file of root's in place of the group's record that an earlier
// version kept in the state folder: the update writes the record anew where only root writes,
// takes the link away, and root's file keeps its text and mode.
TEST_F(InstalledRecordsTest, AnUpdateWritesNoRecordThroughALink) {
  MoveRecordsToTheStateFolder(tree_.state());
  asMember("rm admin-group && ln -s \"" + secret().string() + "\" admin-group");
  const auto before = Snapshot(tree_.root());
  auto updated = install();
  ASSERT_EQ(updated.exitCode, 0) << updated.out << updated.err;
  std::cout << "snapshot changes:\n" << Differences(before, Snapshot(tree_.root()));

  EXPECT_EQ(FileText(secret()), "root's own\n");
  EXPECT_EQ(Snapshot(tree_.root())[secret().string()], before.at(secret().string()));
  EXPECT_FALSE(fs::exists(fs::symlink_status(tree_.state() / "admin-group")));
  const fs::path record = tree_.state() / "records" / "admin-group";
  EXPECT_FALSE(fs::is_symlink(record));
  EXPECT_EQ(FileText(record), member_.group + "\n");
}

struct ForgedRecord {
  const char* name;
  const char* command;  // run by the member in the state folder (LINE: the forged line), or
                        // nullptr: root adds the line
  bool folder;          // the victim is an empty folder, not a file
};

void PrintTo(const ForgedRecord& c, std::ostream* out) { *out << c.name; }

class ForgedFoldersRecordTest : public InstalledRecordsTest,
                                public ::testing::WithParamInterface<ForgedRecord> {};

// The record of the folders the installs made, forged (where an earlier version kept it, in the
// state folder, which members may write): the uninstall refuses it, says which record, and
// removes nothing; the victim is there as it was.
TEST_P(ForgedFoldersRecordTest, TheUninstallRemovesNothingOutsideTheSuite) {
  MoveRecordsToTheStateFolder(tree_.state());
  const fs::path victim = tree_.root() / (GetParam().folder ? "victim" : "victim.txt");
  if (GetParam().folder) {
    fs::create_directory(victim);
  } else {
    std::ofstream(victim) << "keep me\n";
  }
  const std::string line = victim.string() + (GetParam().folder ? "/" : "");
  if (GetParam().command == nullptr) {
    std::ofstream(tree_.state() / "setup-folders.txt", std::ios::app) << line << "\n";
  } else {
    std::string command = GetParam().command;
    asMember(command.replace(command.find("LINE"), 4, line));
  }
  const auto before = Snapshot(tree_.root());
  auto removed = tree_.uninstall("n");
  const std::string said = removed.out + removed.err;
  std::cout << "snapshot changes:\n" << Differences(before, Snapshot(tree_.root()));

  EXPECT_NE(removed.exitCode, 0) << said;
  EXPECT_NE(said.find((tree_.state() / "setup-folders.txt").string()), std::string::npos) << said;
  EXPECT_NE(said.find("nothing was removed"), std::string::npos) << said;
  EXPECT_TRUE(fs::exists(victim));
  EXPECT_TRUE(fs::exists(tree_.bin() / "sinkhost"));
}

INSTANTIATE_TEST_SUITE_P(
    Records, ForgedFoldersRecordTest,
    ::testing::Values(
        // A copy of the record with a line more, put in its place.
        ForgedRecord{"FileAddedByAMember",
                     "cp setup-folders.txt new && echo 'LINE' >>new && mv -f new setup-folders.txt",
                     false},
        ForgedRecord{"FolderAddedByAMember",
                     "cp setup-folders.txt new && echo 'LINE' >>new && mv -f new setup-folders.txt",
                     true},
        // A line naming a file, however it came there.
        ForgedRecord{"WrittenByRoot", nullptr, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A member's own copy of the database, and a link beside the stores: an update changes the
// group and mode of the suite's stores alone.
TEST_F(InstalledRecordsTest, AnUpdateChangesOnlyTheStoresItNames) {
  asMember("cp cvddbv3.db cvddbv3.db.mycopy && chmod 600 cvddbv3.db.mycopy && ln -s \"" +
           secret().string() + "\" registry.db.mine");
  const auto before = Snapshot(tree_.root());
  auto updated = install();
  ASSERT_EQ(updated.exitCode, 0) << updated.out << updated.err;
  const auto after = Snapshot(tree_.root());
  std::cout << "snapshot changes:\n" << Differences(before, after);

  for (const fs::path& own : {tree_.state() / "cvddbv3.db.mycopy", secret()})
    EXPECT_EQ(after.at(own.string()), before.at(own.string())) << own;
  struct stat info {};
  ASSERT_EQ(stat((tree_.state() / "cvddbv3.db").c_str(), &info), 0);
  EXPECT_EQ(info.st_gid, member_.gid);
  EXPECT_TRUE(info.st_mode & S_IWGRP);
}

// A member renames the records folder aside and leaves an entry whose name holds a line break
// and a mode line: the update does not take the state folder for a first install's, says which
// folder and what to do, and writes nothing.
TEST_F(InstalledRecordsTest, AnUpdateWithoutTheRecordsWritesNothing) {
  asMember("mv records records.aside && : >\"$(printf 'notes\\nmode 777 65534 65534')\"");
  const auto before = Snapshot(tree_.root());
  auto updated = install();
  const std::string said = updated.out + updated.err;
  EXPECT_NE(updated.exitCode, 0) << said;
  EXPECT_NE(said.find(tree_.state().string() + " holds the suite's stores"), std::string::npos)
      << said;
  EXPECT_NE(said.find("Put the records folder back"), std::string::npos) << said;
  EXPECT_EQ(Differences(before, Snapshot(tree_.root())), "") << said;
}

// A state folder that was there before the first install, with entries whose names hold a line
// break and a mode line, or a backslash: the record of what it held is not forged by them, so
// "remove" gives the folder back its own mode and owners and names none of them as left.
TEST(StateRecordTest, EntryNamesForgeNoLineOfTheRecord) {
  if (geteuid() != 0) GTEST_SKIP() << "installs system-wide, as root";
  Installation tree;
  fs::create_directory(tree.state());
  fs::permissions(tree.state(),
                  fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  const std::string names[] = {"notes\nmode 777 65534 65534", "back\\nslash", "plain"};
  for (const auto& name : names) std::ofstream(tree.state() / name) << "mine\n";
  const auto before = Contents(tree.root());
  auto installed = tree.install();
  ASSERT_EQ(installed.exitCode, 0) << installed.out << installed.err;
  auto removed = tree.uninstall("n");
  const std::string said = removed.out + removed.err;
  EXPECT_EQ(removed.exitCode, 0) << said;
  struct stat info {};
  ASSERT_EQ(stat(tree.state().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0750u);
  EXPECT_EQ(info.st_uid, 0u);
  EXPECT_EQ(info.st_gid, 0u);
  EXPECT_EQ(said.find("left in " + tree.state().string()), std::string::npos) << said;
  EXPECT_EQ(Contents(tree.root()), before) << said;
}

}  // namespace
}  // namespace cvd::install::testing
