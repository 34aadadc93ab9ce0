/*
 * Checks the stamp's format, appending, the failure result and writing from two processes at once.
 * Times are passed in and TZ is set wherever the stamp is compared, so the results do not depend
 * on the machine.
 */
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "platform/logentry/log_entry.h"
#include "testsupport/temp_dir.h"

namespace {

using cvd::testing::ScopedEnv;
using cvd::testing::TempDir;

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(LogEntry, StampsLocalDateAndTimeThenTheMessageAsGiven) {
  ScopedEnv tz("TZ", "EST5EDT");
  // 2004-01-05 13:07:09 UTC is 08:07:09 in New York; 2009-07-31 03:04:05 UTC is the 30th
  // there, in daylight-saving time.
  EXPECT_EQ(cvd::FormatLogEntry("[TRAPSINK] Line 12::Started.\n", 1073308029),
            "[01/05/04 08:07:09]\n[TRAPSINK] Line 12::Started.\n");
  EXPECT_EQ(cvd::FormatLogEntry("no line end", 1249009445), "[07/30/09 23:04:05]\nno line end");
}

TEST(LogEntry, AppendsToTheEndOfAnExistingFile) {
  ScopedEnv tz("TZ", "UTC");
  TempDir dir;
  const auto file = dir / "cvdLog.txt";
  ASSERT_TRUE(cvd::AppendLogEntry(file, "first\n", 0));
  // 86400 seconds is one day, so the second stamp shows the next date.
  ASSERT_TRUE(cvd::AppendLogEntry(file, "second\n", 86400));
  EXPECT_EQ(ReadFile(file), "[01/01/70 00:00:00]\nfirst\n[01/02/70 00:00:00]\nsecond\n");
}

TEST(LogEntry, ReportsAFileThatCannotBeWritten) {
  TempDir dir;
  // O_CREAT makes a missing file but no missing folder, and a folder cannot be opened for writing.
  EXPECT_FALSE(cvd::AppendLogEntry(dir / "missing-folder" / "log.txt", "lost\n"));
  EXPECT_FALSE(cvd::AppendLogEntry(dir.path(), "a folder is no log file\n"));
}

// Entries of several processes writing at once stay whole.
TEST(LogEntry, EntriesOfConcurrentProcessesDoNotInterleave) {
  TempDir dir;
  const auto file = dir / "trapsinklog.txt";
  const std::string lineA(300, 'a'), lineB(300, 'b');
  constexpr int kEntries = 200;
  pid_t child = fork();
  ASSERT_GE(child, 0);
  // After the fork both processes run the same loop, each with its own letter, so a mixed line
  // matches neither body.
  const std::string& mine = child == 0 ? lineA : lineB;
  bool ok = true;
  // The append stands before "&& ok" so that it still runs after an earlier failure.
  for (int i = 0; i < kEntries; ++i) ok = cvd::AppendLogEntry(file, mine + "\n", 0) && ok;
  // _exit leaves the child without running the test framework's remaining work or flushing
  // inherited buffers a second time.
  if (child == 0) _exit(ok ? 0 : 1);
  int status = 0;
  // The file is read only once the child has finished; otherwise its last entries could be absent.
  waitpid(child, &status, 0);
  ASSERT_TRUE(ok);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  std::istringstream lines(ReadFile(file));
  std::string stamp, body;
  int a = 0, b = 0;
  // An entry is exactly two lines, stamp and body, so reading in pairs stays in step unless an
  // entry is torn.
  while (std::getline(lines, stamp) && std::getline(lines, body)) {
    ASSERT_EQ(stamp.front(), '[');
    if (body == lineA)
      ++a;
    else if (body == lineB)
      ++b;
    else
      FAIL() << "torn entry: " << body.substr(0, 40);
  }
  EXPECT_EQ(a, kEntries);
  EXPECT_EQ(b, kEntries);
}

}  // namespace
