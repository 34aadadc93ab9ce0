/*
 * Builds real files, links and modes in a temporary folder, runs the record functions and Folder
 * on them, and compares both the results and what is left on disk. The recurring file "outside" is
 * what a planted link leads to, so its text and mode show whether a change went through. Reasons
 * for refusal are compared with the exact strings of records.cpp, so a rewording there must be
 * made here too.
 */
#include "platform/nofollow/records.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/nofollow/folder.h"
#include "testsupport/run_program.h"
#include "testsupport/temp_dir.h"

namespace cvd::nofollow {
namespace {

namespace fs = std::filesystem;

// Gives an empty string when the file cannot be opened, so a match with non-empty text also proves
// the file is there.
std::string Text(const fs::path& file) {
  std::ifstream in(file);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A state folder as others may leave it, and what reading the record "admin-group" finds.
struct Found {
  const char* name;
  std::function<void(const fs::path& state, const fs::path& outside)> make;
  const char* text;  // nullptr: none
  // With no text, an empty reason means the record is missing; any other means that something in
  // its place was refused.
  const char* why;   // "" when taken
};

TEST(RecordsTest, ARecordIsTakenOnlyFromAFileItsOwnerAloneWrites) {
  const Found cases[] = {
      {"none", [](auto&, auto&) {}, nullptr, ""},
      {"in the records folder",
       [](auto& state, auto&) {
         // Needs a umask that clears the write bits of group and others: 022 leaves the folder
         // 0755 and it is taken, while 002 would leave 0775 and it would be refused.
         fs::create_directory(state / "records");
         std::ofstream(state / "records" / "admin-group") << "netadmins\n";
       },
       "netadmins\n", ""},
      {"left by an earlier version",
       [](auto& state, auto&) { std::ofstream(state / "admin-group") << "old\n"; }, "old\n", ""},
      {"the records folder's before the state folder's",
       [](auto& state, auto&) {
         // ReadRecord returns as soon as the records folder yields a text or a reason, so "old" is
         // never reached.
         fs::create_directory(state / "records");
         std::ofstream(state / "records" / "admin-group") << "new\n";
         std::ofstream(state / "admin-group") << "old\n";
       },
       "new\n", ""},
      {"a link",
       [](auto& state, auto& outside) { fs::create_symlink(outside, state / "admin-group"); },
       nullptr, "is not a file"},
      {"the records folder a link",
       [](auto& state, auto& outside) {
         // The record behind the link would pass every check by itself, so the link alone causes
         // the refusal.
         fs::create_directory(outside.parent_path() / "elsewhere");
         std::ofstream(outside.parent_path() / "elsewhere" / "admin-group") << "netadmins\n";
         fs::create_directory_symlink(outside.parent_path() / "elsewhere", state / "records");
       },
       nullptr, "is not a folder"},
      {"writable by others",
       [](auto& state, auto&) {
         std::ofstream(state / "admin-group") << "netadmins\n";
         fs::permissions(state / "admin-group", fs::perms::group_write, fs::perm_options::add);
       },
       nullptr, "may be written by others"},
      {"the records folder writable by others",
       [](auto& state, auto&) {
         // Left empty: the folder is judged before its entries are looked up, and a refused folder
         // ends the search without trying the state folder.
         fs::create_directory(state / "records");
         fs::permissions(state / "records", fs::perms::group_write, fs::perm_options::add);
       },
       nullptr, "may be written by others"},
      {"a hard link",
       [](auto& state, auto& outside) { fs::create_hard_link(outside, state / "admin-group"); },
       nullptr, "has other names (hard links)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir dir;
    const fs::path state = dir / "state";
    fs::create_directory(state);
    // Under umask 022 this file passes the owner and mode checks, so in the hard link case only
    // its link count of 2 is left to refuse it.
    std::ofstream(dir / "outside") << "root's own\n";
    c.make(state, dir / "outside");
    auto record = ReadRecord(state, "admin-group");
    EXPECT_EQ(record.why, c.why);
    // Must stop the test on a mismatch, since the text is dereferenced below.
    ASSERT_EQ(record.text.has_value(), c.text != nullptr);
    if (c.text) {
      EXPECT_EQ(*record.text, c.text);
    }
  }
}

// A record kept outside the state folder is taken by the same rule, from the file itself.
TEST(RecordsTest, ARecordFileIsTakenByTheSameRule) {
  testing::TempDir dir;
  std::ofstream(dir / "outside") << "root's own\n";
  // The length is given because the text holds zero bytes: six letters, a zero, "/x" and a last
  // zero make 10, where a plain literal would end after "format".
  std::ofstream(dir / "record") << std::string("format\0/x\0", 10);
  fs::create_symlink(dir / "outside", dir / "link");
  auto taken = ReadRecordFile(dir / "record");
  EXPECT_EQ(taken.why, "");
  EXPECT_EQ(taken.text, std::string("format\0/x\0", 10));
  auto link = ReadRecordFile(dir / "link");
  EXPECT_EQ(link.why, "is not a file");
  EXPECT_EQ(link.path, dir / "link");
  EXPECT_FALSE(link.text);
  EXPECT_FALSE(ReadRecordFile(dir / "none").text);
  EXPECT_EQ(ReadRecordFile(dir / "none").why, "");
}

// Written into the records folder, made its owner's alone; a link in the state folder where
// an earlier version kept the record is taken away, what it led to unchanged.
TEST(RecordsTest, AWriteMakesANewFileAndTakesTheOldPlaceAway) {
  testing::TempDir dir;
  const fs::path state = dir / "state";
  fs::create_directory(state);
  fs::permissions(state, fs::perms::all);
  std::ofstream(dir / "outside") << "root's own\n";
  // 0600 differs from the 0755 and 0644 that WriteRecord asks for, so a mode set through the link
  // would show.
  fs::permissions(dir / "outside", fs::perms::owner_read | fs::perms::owner_write);
  fs::create_symlink(dir / "outside", state / "setup-folders.txt");

  ASSERT_EQ(WriteRecord(state, "setup-folders.txt", "/x/\n"), "");
  EXPECT_EQ(Text(state / "records" / "setup-folders.txt"), "/x/\n");
  EXPECT_FALSE(fs::exists(fs::symlink_status(state / "setup-folders.txt")));
  EXPECT_EQ(Text(dir / "outside"), "root's own\n");
  EXPECT_EQ(fs::status(dir / "outside").permissions(),
            fs::perms::owner_read | fs::perms::owner_write);
  struct stat info {};
  ASSERT_EQ(lstat((state / "records").c_str(), &info), 0);
  // The mask drops the file type and keeps the permission, setuid, setgid and sticky bits.
  EXPECT_EQ(info.st_mode & 07777, 0755u);
  ASSERT_EQ(lstat((state / "records" / "setup-folders.txt").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0644u);

  // Written again: replaced, nothing else left in the folder.
  ASSERT_EQ(WriteRecord(state, "setup-folders.txt", "/y/\n"), "");
  EXPECT_EQ(Text(state / "records" / "setup-folders.txt"), "/y/\n");
  // A leftover ".setup-folders.txt.new" would make this 2.
  EXPECT_EQ(std::distance(fs::directory_iterator(state / "records"), fs::directory_iterator()), 1);

  // A records folder that is a link: nothing written through it.
  fs::remove_all(state / "records");
  fs::create_directory(dir / "elsewhere");
  fs::create_directory_symlink(dir / "elsewhere", state / "records");
  // mkdirat fails on the existing link and opening it gives no valid folder, so WriteRecord
  // returns before it creates a file.
  EXPECT_NE(WriteRecord(state, "setup-folders.txt", "/z/\n"), "");
  EXPECT_TRUE(fs::is_empty(dir / "elsewhere"));
}

// Changes of group and mode, and removals, act on the entry itself: a link is passed over or
// removed, never followed, and a file with other names keeps its group and mode.
TEST(FolderTest, ChangesFollowNoLink) {
  testing::TempDir dir;
  std::ofstream(dir / "outside") << "root's own\n";
  fs::permissions(dir / "outside", fs::perms::owner_read | fs::perms::owner_write);
  fs::create_directory(dir / "other");
  std::ofstream(dir / "other" / "lock");
  fs::create_directory(dir / "state");
  std::ofstream(dir / "state" / "store");
  fs::create_symlink(dir / "outside", dir / "state" / "link");
  fs::create_hard_link(dir / "outside", dir / "state" / "twin");
  fs::create_directory_symlink(dir / "other", dir / "state" / "locks");
  fs::create_symlink(dir / "state", dir / "state-link");
  // Root can give a file any group, so 1 makes the change visible; another account may only give a
  // group it belongs to, so it uses its own.
  const gid_t group = getegid() == 0 ? 1 : getegid();

  auto folder = Folder::Open(dir / "state");
  ASSERT_TRUE(folder.valid());
  EXPECT_TRUE(folder.share("store", group, S_IWGRP));
  EXPECT_FALSE(folder.share("link", group, S_IWGRP));
  EXPECT_FALSE(folder.share("twin", group, S_IWGRP));
  EXPECT_FALSE(folder.open("locks").valid());
  // Has to come before remove("locks"), while the link still stands to be refused as a folder.
  EXPECT_FALSE(folder.removeFolder("locks"));
  EXPECT_TRUE(folder.remove("locks"));
  EXPECT_TRUE(folder.remove("link"));
  EXPECT_FALSE(Folder::Open(dir / "state-link").valid());

  struct stat info {};
  ASSERT_EQ(stat((dir / "state" / "store").c_str(), &info), 0);
  EXPECT_EQ(info.st_gid, group);
  EXPECT_TRUE(info.st_mode & S_IWGRP);
  ASSERT_EQ(stat((dir / "outside").c_str(), &info), 0);
  // Both "link" and "twin" lead to this file; had either share gone through, the mode would be
  // 0620.
  EXPECT_EQ(info.st_mode & 07777, 0600u);
  EXPECT_EQ(info.st_gid, getegid());
  EXPECT_EQ(Text(dir / "outside"), "root's own\n");
  EXPECT_TRUE(fs::exists(dir / "other" / "lock"));
}

// A new file is made with its text and mode; a link at its name, one that leads nowhere too,
// is not followed: nothing is written or made where it leads.
TEST(FolderTest, CreateMakesANewFileAndFollowsNoLink) {
  testing::TempDir dir;
  std::ofstream(dir / "outside") << "root's own\n";
  fs::create_directory(dir / "bin");
  fs::create_symlink(dir / "outside", dir / "bin" / "link");
  fs::create_symlink(dir / "nowhere", dir / "bin" / "dangling");
  std::ofstream(dir / "bin" / "there") << "kept\n";

  auto folder = Folder::Open(dir / "bin");
  ASSERT_TRUE(folder.valid());
  ASSERT_TRUE(folder.create("new.ini", "[TrapSink]\n", 0640));
  EXPECT_EQ(Text(dir / "bin" / "new.ini"), "[TrapSink]\n");
  EXPECT_EQ(fs::status(dir / "bin" / "new.ini").permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  for (const char* name : {"link", "dangling", "there"}) {
    // Cleared for each name, so that an EEXIST left by the one before cannot pass for this one's.
    errno = 0;
    EXPECT_FALSE(folder.create(name, "[TrapSink]\n", 0644)) << name;
    EXPECT_EQ(errno, EEXIST) << name;
  }
  EXPECT_EQ(Text(dir / "outside"), "root's own\n");
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "nowhere")));
  // create takes away a file it began when it fails; one that was there before must stay.
  EXPECT_EQ(Text(dir / "bin" / "there"), "kept\n");
  EXPECT_TRUE(fs::is_symlink(dir / "bin" / "link"));
}

}  // namespace
}  // namespace cvd::nofollow
