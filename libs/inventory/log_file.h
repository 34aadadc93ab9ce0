// The library's log, "cvdLog.txt": one "[MM/DD/YY HH:MM:SS]" entry per message (the message
// carries its own line end), written by any thread of the process.
#pragma once

#include <cstddef>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>

namespace cvd::inventory {

// Where the library's messages go.
class LogSink {
 public:
  virtual ~LogSink() = default;
  virtual void write(std::string_view message) = 0;
};

class LogFile : public LogSink {
 public:
  static constexpr const char* kFileName = "cvdLog.txt";
  static constexpr const char* kBackupName = "cvdLog.bak";
  static constexpr std::size_t kRotateSize = 102400;

  // Relative paths name files in the process's current folder at the time of each write.
  explicit LogFile(std::filesystem::path file = kFileName,
                   std::filesystem::path backup = kBackupName);

  // The first write of this object moves a log of kRotateSize bytes or more to the backup
  // (replacing it), so the log starts empty; threads that write first at once wait for that
  // check, and a process that finds the log moved by another process leaves it alone. Every
  // entry is one append, so entries of several threads and processes never interleave.
  void write(std::string_view message) override;

 private:
  void rotate() const;

  std::filesystem::path file_;
  std::filesystem::path backup_;
  std::once_flag checked_;
};

}  // namespace cvd::inventory
