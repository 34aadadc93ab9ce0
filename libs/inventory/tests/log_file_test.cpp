// cvdLog.txt: entries, and the move to cvdLog.bak at the first write of a process.
#include "log_file.h"

#include <gtest/gtest.h>

#include <barrier>
#include <fstream>
#include <regex>
#include <thread>
#include <vector>

#include "temp_dir.h"

namespace cvd::inventory {
namespace {

namespace fs = std::filesystem;
using cvd::testing::TempDir;

std::string Read(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string Filler(std::size_t size) {
  std::string text;
  while (text.size() < size) text += "[01/02/03 04:05:06]\nold entry\n";
  text.resize(size);
  return text;
}

const std::regex kEntry(R"(\[\d\d/\d\d/\d\d \d\d:\d\d:\d\d\]\n)");

TEST(LogFile, TheFirstWriteMovesABigLogToTheBackup) {
  struct Case {
    std::size_t oldSize;
    bool moved;
  } cases[] = {{LogFile::kRotateSize, true}, {LogFile::kRotateSize + 7, true}, {LogFile::kRotateSize - 1, false}};
  for (const auto& c : cases) {
    TempDir dir;
    const std::string old = Filler(c.oldSize);
    std::ofstream(dir / "cvdLog.txt", std::ios::binary) << old;
    std::ofstream(dir / "cvdLog.bak", std::ios::binary) << "an older backup\n";
    LogFile log(dir / "cvdLog.txt", dir / "cvdLog.bak");
    log.write("Handle to DB closed.\n");
    std::string text = Read(dir / "cvdLog.txt");
    if (c.moved) {
      EXPECT_EQ(Read(dir / "cvdLog.bak"), old) << c.oldSize;
      EXPECT_TRUE(std::regex_match(text, std::regex(R"(\[\d\d/\d\d/\d\d \d\d:\d\d:\d\d\]\nHandle to DB closed\.\n)")))
          << text;
    } else {
      EXPECT_EQ(Read(dir / "cvdLog.bak"), "an older backup\n") << c.oldSize;
      ASSERT_EQ(text.substr(0, old.size()), old);
      EXPECT_TRUE(std::regex_match(text.substr(old.size()), std::regex(R"(\[.{17}\]\nHandle to DB closed\.\n)")));
    }
  }
}

TEST(LogFile, OnlyTheFirstWriteLooksAtTheSize) {
  TempDir dir;
  LogFile log(dir / "cvdLog.txt", dir / "cvdLog.bak");
  log.write("first\n");
  std::ofstream(dir / "cvdLog.txt", std::ios::binary | std::ios::app) << Filler(LogFile::kRotateSize);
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

  std::barrier start(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      start.arrive_and_wait();
      for (int i = 0; i < kEntriesEach; ++i) log.write(LogText("DB entry successful. System: T%02dN%02d\n", t, i));
    });
  }
  for (auto& thread : threads) thread.join();

  EXPECT_EQ(Read(dir / "cvdLog.bak"), old);
  std::string text = Read(dir / "cvdLog.txt");
  std::vector<std::string> seen;
  static const std::regex kWhole(R"(\[\d\d/\d\d/\d\d \d\d:\d\d:\d\d\]\nDB entry successful\. System: (T\d\dN\d\d)\n)");
  for (std::sregex_iterator it(text.begin(), text.end(), kWhole), end; it != end; ++it) seen.push_back((*it)[1]);
  EXPECT_EQ(seen.size(), std::size_t(kThreads * kEntriesEach));
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(std::unique(seen.begin(), seen.end()), seen.end());
  EXPECT_EQ(text.size(), seen.size() * std::string("[01/02/03 04:05:06]\nDB entry successful. System: T00N00\n").size());
}

TEST(LogFile, RelativeNamesFollowTheCurrentFolder) {
  TempDir dir;
  fs::path before = fs::current_path();
  fs::current_path(dir.path());
  LogFile log;
  log.write(LogText("Net access mode changed to: %d\n", 1));
  fs::current_path(before);
  EXPECT_TRUE(std::regex_search(Read(dir / "cvdLog.txt"), kEntry));
  EXPECT_NE(Read(dir / "cvdLog.txt").find("Net access mode changed to: 1\n"), std::string::npos);
}

}  // namespace
}  // namespace cvd::inventory
