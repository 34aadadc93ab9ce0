// The radio programs' log: levels, the line layout, and moving the file aside.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "radio/common/message_logger.h"
#include "testsupport/temp_dir.h"

namespace {

using cvd::radio::MessageLogger;
using cvd::radio::OldLogPath;

// A file that does not exist gives an empty list, because the first getline fails. A test that
// expects no lines passes whether the log is empty or was never created.
std::vector<std::string> Lines(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Rewinds and reads to the end, so a call returns everything written since the stream was opened,
// not just what is new. The int keeps EOF apart from the byte 0xFF.
std::string Read(std::FILE* file) {
  std::rewind(file);
  std::string text;
  for (int c; (c = std::fgetc(file)) != EOF;) text += static_cast<char>(c);
  return text;
}

// A logger whose console and error streams are temporary files the test reads back, and
// whose clock stands still at 2024-07-06 23:59:59 UTC.
class LoggerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    logger_ = std::make_unique<MessageLogger>(console_, errors_);
    logger_->SetClockForTesting([] { return std::time_t{1720310399}; });
    logger_->SetFile(logPath().string());
  }
  void TearDown() override {
    std::fclose(console_);
    std::fclose(errors_);
  }
  std::filesystem::path logPath() const { return dir_.path() / "ZarnNetMonLog.txt"; }
  std::filesystem::path oldPath() const { return dir_.path() / "ZarnNetMonLog-old.txt"; }

  cvd::testing::ScopedEnv tz_{"TZ", "UTC"};
  cvd::testing::TempDir dir_;
  std::FILE* console_ = std::tmpfile();
  std::FILE* errors_ = std::tmpfile();
  std::unique_ptr<MessageLogger> logger_;
};

TEST_F(LoggerTest, StampsEachMessageAndMarksErrors) {
  logger_->Log(2, "Sleeping for %d seconds ...", 400);
  logger_->Log(1, "Poll FAILED for %s. Error Code = %d", "10.1.1.5", -6);
  // Dropped: the logger's starting level lets 2 through but not 3. Only the repeat after
  // SetLevel(3) appears in the expected lines.
  logger_->Log(3, "Executing SQL Stmnt...\n%s\n", "UPDATE Equipment");
  logger_->SetLevel(3);
  logger_->Log(3, "Executing SQL Stmnt...\n%s\n", "UPDATE Equipment");
  // The stamp goes before a message, not before each of its lines, so the SQL text stands bare. A
  // message's own final newline must not add a blank line, while messages without one still get
  // theirs.
  const std::vector<std::string> expected = {
      "07/06/24 23:59:59 Sleeping for 400 seconds ...",
      "07/06/24 23:59:59 ERROR: Poll FAILED for 10.1.1.5. Error Code = -6",
      "07/06/24 23:59:59 Executing SQL Stmnt...", "UPDATE Equipment"};
  EXPECT_EQ(Lines(logPath()), expected);
  EXPECT_EQ(Read(console_),
            "07/06/24 23:59:59 Sleeping for 400 seconds ...\n"
            "07/06/24 23:59:59 ERROR: Poll FAILED for 10.1.1.5. Error Code = -6\n"
            "07/06/24 23:59:59 Executing SQL Stmnt...\nUPDATE Equipment\n");
}

TEST_F(LoggerTest, WritesOnlyMessagesAtOrBelowItsLevel) {
  struct Case {
    int setLevel;
    std::vector<int> written;  // of the message levels 1, 2, 3
  };
  // Level 2 writes messages 1 and 2 and drops 3; levels 0 and -4 silence even the errors of level
  // 1.
  const Case cases[] = {{3, {1, 2, 3}}, {2, {1, 2}}, {1, {1}}, {0, {}}, {-4, {}}};
  for (const Case& c : cases) {
    // Starts the case with no log, so lines of the case before cannot count. The next written
    // message has to create the file again.
    std::filesystem::remove(logPath());
    logger_->SetLevel(c.setLevel);
    for (int level = 1; level <= 3; ++level) logger_->Log(level, "level %d", level);
    std::vector<std::string> expected;
    for (int level : c.written)
      expected.push_back(std::string("07/06/24 23:59:59 ") + (level == 1 ? "ERROR: " : "") +
                         "level " + std::to_string(level));
    EXPECT_EQ(Lines(logPath()), expected) << "level " << c.setLevel;
  }
}

TEST_F(LoggerTest, MovesTheFileAsideAfterMoreLinesThanTheLimit) {
  struct Case {
    int limit;
    int messages;
    std::size_t inLog;
    std::size_t inOld;  // 0: no old log
  };
  // The count is checked before a line is written, so a file grows to limit + 1 lines. With limit
  // 3 and 9 messages, 1 to 4 fill the log, 5 moves them aside, 5 to 8 fill it again and 9 moves
  // those: 1 line in the log, 4 in the old one.
  const Case cases[] = {
      {500, 501, 501, 0},                       // the limit is passed only by the next line
      {500, 502, 1, 501}, {500, 1003, 1, 501},  // a second move replaces the first old log
      {0, 1, 1, 0},       {0, 5, 1, 1},         // limit 0: one line at a time
      {3, 9, 1, 4},
  };
  for (const Case& c : cases) {
    // A folder and a logger per case keep old logs and line counts of one case out of the next.
    cvd::testing::TempDir dir;
    MessageLogger logger(console_, errors_);
    logger.SetFile((dir.path() / "ZarncmdLog.txt").string());
    logger.SetMaxLines(c.limit);
    for (int i = 1; i <= c.messages; ++i) logger.Log(2, "message %d", i);
    const std::string label = std::to_string(c.limit) + "/" + std::to_string(c.messages);
    const auto log = Lines(dir.path() / "ZarncmdLog.txt");
    // Has to stop the test on a mismatch, since back() on an empty list is undefined.
    ASSERT_EQ(log.size(), c.inLog) << label;
    EXPECT_NE(log.back().find("message " + std::to_string(c.messages)), std::string::npos);
    const auto old = dir.path() / "ZarncmdLog-old.txt";
    EXPECT_EQ(std::filesystem::exists(old), c.inOld != 0) << label;
    if (c.inOld != 0) {
      const auto oldLines = Lines(old);
      ASSERT_EQ(oldLines.size(), c.inOld) << label;
      // In each case with an old log the last message is the one that caused the move, so the old
      // log ends with the message before it.
      EXPECT_NE(oldLines.back().find("message " + std::to_string(c.messages - 1)),
                std::string::npos)
          << label;
    }
  }
  EXPECT_EQ(Read(errors_), "");
}

TEST_F(LoggerTest, ReportsAMoveOrAnOpenThatFails) {
  // The old-log name is taken by a folder with something in it: the move fails, the lines go
  // on into the same file.
  std::filesystem::create_directories(oldPath() / "busy");
  // With limit 0 the second message is the first to try the move.
  logger_->SetMaxLines(0);
  logger_->Log(2, "first");
  logger_->Log(2, "second");
  EXPECT_EQ(Lines(logPath()).size(), 2u);
  EXPECT_EQ(Read(errors_),
            "ERROR: Can't move '" + logPath().string() + "' to '" + oldPath().string() + "'.\n");

  // A log in a folder that does not exist: the console still gets the message.
  std::FILE* errors = std::tmpfile();
  // Gets an error stream of its own, because errors_ still holds the failed move and Read returns
  // it from the start.
  MessageLogger lost(console_, errors);
  const std::string missing = (dir_.path() / "no" / "log.txt").string();
  lost.SetFile(missing);
  lost.Log(1, "still shown");
  EXPECT_EQ(Read(errors), "ERROR: Can't open '" + missing + "' for writing message logs.\n");
  // Searched rather than compared, as the console also holds the two messages from above.
  EXPECT_NE(Read(console_).find("ERROR: still shown\n"), std::string::npos);
  std::fclose(errors);
}

TEST(OldLogPath, ReplacesFromTheLastDot) {
  // The last dot counts even in a folder name, so the path through zarn.d without an extension
  // loses everything from ".d" on. Without a dot the suffix is appended. The 600-character path
  // keeps 502, which with the 8 of "-old.txt" makes 510.
  const std::pair<std::string, std::string> cases[] = {
      {"./ZarnNetMonLog.txt", "./ZarnNetMonLog-old.txt"},
      {"/var/log/zarn.d/ZarncmdLog.txt", "/var/log/zarn.d/ZarncmdLog-old.txt"},
      {"/var/log/zarn.d/ZarncmdLog", "/var/log/zarn-old.txt"},
      {"/logs/plain", "/logs/plain-old.txt"},
      {std::string(600, 'a'), std::string(502, 'a') + "-old.txt"},
  };
  for (const auto& [path, old] : cases) EXPECT_EQ(OldLogPath(path), old) << path;
}

TEST_F(LoggerTest, EmptiesTheFileAtStart) {
  std::ofstream(logPath()) << "earlier run\n";
  logger_->EmptyFile();
  EXPECT_TRUE(Lines(logPath()).empty());
  EXPECT_TRUE(std::filesystem::exists(logPath()));
}

}  // namespace
