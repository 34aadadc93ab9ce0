// cvdLog.txt: entries, and the move to cvdLog.bak at the first write of a process.
#include "libs/inventory/log_file.h"

#include <gtest/gtest.h>

#include <barrier>
#include <cctype>
#include <fstream>
#include <set>
#include <thread>
#include <vector>

#include "platform/text/string_printf.h"
#include "testsupport/temp_dir.h"

namespace cvd::inventory {
namespace {

namespace fs = std::filesystem;
using cvd::testing::TempDir;

// Opens in binary mode so the tests compare exact bytes. A file that cannot be opened reads as an
// empty string, so a missing log shows up as a failed comparison.
std::string Read(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Gives exactly `size` bytes, the same for each call with that size. The loop adds whole 30-byte
// entries and the resize cuts the excess: Filler(40) builds 60 bytes and keeps 40, so the text may
// end in the middle of an entry.
std::string Filler(std::size_t size) {
  std::string text;
  while (text.size() < size) text += "[01/02/03 04:05:06]\nold entry\n";
  text.resize(size);
  return text;
}

// The "[MM/DD/YY HH:MM:SS]\n" stamp that begins every entry.
constexpr std::size_t kStampSize = 20;
// Checks the shape alone: a '0' in `shape` stands for any digit and the other characters must
// match, so "[99/99/99 99:99:99]\n" passes. Text after the first 20 characters is ignored.
bool IsStamp(std::string_view text) {
  const std::string_view shape = "[00/00/00 00:00:00]\n";
  if (text.size() < kStampSize) return false;
  for (std::size_t i = 0; i < kStampSize; ++i)
    if (shape[i] == '0' ? !std::isdigit(static_cast<unsigned char>(text[i])) : text[i] != shape[i])
      return false;
  return true;
}

// True when `text` is exactly one entry of `message`.
bool IsEntry(std::string_view text, std::string_view message) {
  // The order matters: substr throws when the text is shorter than the stamp, which IsStamp has
  // ruled out by then.
  return IsStamp(text) && text.substr(kStampSize) == message;
}

// The limit is inclusive: a log of exactly kRotateSize bytes is moved and one a single byte
// smaller is kept.
TEST(LogFile, TheFirstWriteMovesABigLogToTheBackup) {
  struct Case {
    std::size_t oldSize;
    bool moved;
  } cases[] = {{LogFile::kRotateSize, true},
               {LogFile::kRotateSize + 7, true},
               {LogFile::kRotateSize - 1, false}};
  for (const auto& c : cases) {
    TempDir dir;
    const std::string old = Filler(c.oldSize);
    std::ofstream(dir / "cvdLog.txt", std::ios::binary) << old;
    std::ofstream(dir / "cvdLog.bak", std::ios::binary) << "an older backup\n";
    // A new LogFile for each case, because one object looks at the size in its first write only.
    LogFile log(dir / "cvdLog.txt", dir / "cvdLog.bak");
    log.write("Handle to DB closed.\n");
    std::string text = Read(dir / "cvdLog.txt");
    if (c.moved) {
      EXPECT_EQ(Read(dir / "cvdLog.bak"), old) << c.oldSize;
      EXPECT_TRUE(IsEntry(text, "Handle to DB closed.\n")) << text;
    } else {
      EXPECT_EQ(Read(dir / "cvdLog.bak"), "an older backup\n") << c.oldSize;
      // Must be an ASSERT: if the log were shorter than `old`, the substr(old.size()) below would
      // throw.
      ASSERT_EQ(text.substr(0, old.size()), old);
      EXPECT_TRUE(IsEntry(text.substr(old.size()), "Handle to DB closed.\n"))
          << text.substr(old.size());
    }
  }
}

TEST(LogFile, OnlyTheFirstWriteLooksAtTheSize) {
  TempDir dir;
  LogFile log(dir / "cvdLog.txt", dir / "cvdLog.bak");
  // Uses up the size check while the log is still small.
  log.write("first\n");
  std::ofstream(dir / "cvdLog.txt", std::ios::binary | std::ios::app)
      << Filler(LogFile::kRotateSize);
  log.write("second\n");
  EXPECT_FALSE(fs::exists(dir / "cvdLog.bak"));
  EXPECT_GT(fs::file_size(dir / "cvdLog.txt"), LogFile::kRotateSize);
}

TEST(LogFile, ThreadsThatWriteFirstAtOnceMoveTheLogOnceAndLoseNoEntry) {
  constexpr int kThreads = 16;
  constexpr int kEntriesEach = 20;
  TempDir dir;
  const std::string old = Filler(LogFile::kRotateSize * 2);
  std::ofstream(dir / "cvdLog.txt", std::ios::binary) << old;
  LogFile log(dir / "cvdLog.txt", dir / "cvdLog.bak");

  // Holds all 16 threads until the last has arrived, so that their first writes compete for the
  // move.
  std::barrier start(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // `t` is copied because the loop changes it while the threads run. The objects taken by
    // reference outlive the threads, which are joined below.
    threads.emplace_back([&, t] {
      start.arrive_and_wait();
      for (int i = 0; i < kEntriesEach; ++i)
        log.write(StringPrintf("DB entry successful. System: T%02dN%02d\n", t, i));
    });
  }
  for (auto& thread : threads) thread.join();

  // A second move would have replaced the backup with new entries.
  EXPECT_EQ(Read(dir / "cvdLog.bak"), old);
  // Every entry whole, each once: all entries have the same length.
  const std::string text = Read(dir / "cvdLog.txt");
  // 20 bytes of stamp and 36 of message make 56, so 16 * 20 entries come to 17920 bytes. The %02d
  // fields keep the length constant.
  const std::size_t entrySize =
      kStampSize + StringPrintf("DB entry successful. System: T%02dN%02d\n", 0, 0).size();
  ASSERT_EQ(text.size(), entrySize * kThreads * kEntriesEach);
  std::set<std::string> seen;
  for (std::size_t at = 0; at < text.size(); at += entrySize) {
    std::string_view entry = std::string_view(text).substr(at, entrySize);
    ASSERT_TRUE(IsStamp(entry)) << entry;
    seen.insert(std::string(entry.substr(kStampSize)));
  }
  // With the total size fixed, finding all 320 distinct messages also rules out duplicates.
  for (int t = 0; t < kThreads; ++t)
    for (int i = 0; i < kEntriesEach; ++i)
      EXPECT_EQ(seen.count(StringPrintf("DB entry successful. System: T%02dN%02d\n", t, i)), 1u)
          << t << " " << i;
}

TEST(LogFile, RelativeNamesFollowTheCurrentFolder) {
  TempDir dir;
  fs::path before = fs::current_path();
  fs::current_path(dir.path());
  LogFile log;
  log.write(StringPrintf("Net access mode changed to: %d\n", 1));
  // The current folder belongs to the whole process, so it is put back before later tests run. The
  // log was created and written inside the folder, so this test does not tell which of the two
  // steps settles the path.
  fs::current_path(before);
  EXPECT_TRUE(IsEntry(Read(dir / "cvdLog.txt"), "Net access mode changed to: 1\n"));
}

}  // namespace
}  // namespace cvd::inventory
