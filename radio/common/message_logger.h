// The radio programs' log: each message at or below the logger's level is stamped with the
// local date and time ("MM/DD/YY HH:MM:SS "), level-1 messages with "ERROR: " after the stamp,
// echoed to the console and appended to the program's log file. The file is opened and
// closed for every message, and moved aside to "<name>-old.txt" once more lines than the
// limit were written to it by this process.
//
//   MessageLogger log;
//   log.SetFile(folder + "ZarnNetMonLog.txt");
//   log.SetLevel(2);
//   log.Log(kLogError, "Poll FAILED for %s. Error Code = %d", address, code);
//
// One object per process, used from one thread.
#pragma once

#include <cstdio>
#include <ctime>
#include <functional>
#include <string>

namespace cvd::radio {

inline constexpr int kLogError = 1;
inline constexpr int kLogProgress = 2;
inline constexpr int kLogDetail = 3;

class MessageLogger {
 public:
  // `console` gets every message written, `errors` the logger's own failures.
  explicit MessageLogger(std::FILE* console = stdout, std::FILE* errors = stderr);

  // Stores the path (at most 511 characters) and derives the old-log path from it.
  void SetFile(const std::string& path);
  // A negative level is stored as 0, which writes nothing.
  void SetLevel(int level);
  void SetMaxLines(int lines);
  // Empties the log file (programs that keep one run's lines only); nothing when it cannot
  // be opened.
  void EmptyFile() const;

  void Log(int level, const char* format, ...) __attribute__((format(printf, 3, 4)));

  int level() const { return level_; }
  int maxLines() const { return maxLines_; }
  const std::string& path() const { return path_; }
  const std::string& oldPath() const { return oldPath_; }

  // The clock of the stamps; tests fix it.
  void SetClockForTesting(std::function<std::time_t()> clock) { clock_ = std::move(clock); }

 private:
  void MoveAside();

  std::FILE* console_;
  std::FILE* errors_;
  int level_ = 2;
  int maxLines_ = 500;
  std::string path_;
  std::string oldPath_;
  int lineCount_ = 0;
  std::function<std::time_t()> clock_;
};

// "<path up to its last '.'>-old.txt", or the path with "-old.txt" appended when it has no
// '.'; built from at most the first 502 characters of the path.
std::string OldLogPath(const std::string& path);

}  // namespace cvd::radio
