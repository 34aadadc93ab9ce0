// The receiver log trapsinklog.txt: entries "[MM/DD/YY HH:MM:SS]\n" followed by
// "<tag> Line <n>::<text>", written always or only above a log level, and the rotation of
// the file to "<log>.bak" when it has grown past a limit.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/text/string_printf.h"

namespace cvd::receiver {

// Module tags of the receiver's messages.
inline constexpr char kTagTrapSink[] = "[TRAPSINK]";
inline constexpr char kTagEvtAction[] = "[EVTACTION]";
inline constexpr char kTagRxTraps[] = "[RXWINTRAPS]";

// When a message is written: always, or only when the log level is above 1, 2 or 3.
enum class LogWhen { Always, Warning, Info, Trace };

class ReceiverLog {
 public:
  ReceiverLog() = default;
  explicit ReceiverLog(std::filesystem::path file) : file_(std::move(file)) {}

  void setFile(std::filesystem::path file);
  std::filesystem::path file() const;
  void setLevel(int level) { level_.store(static_cast<std::uint8_t>(level)); }
  int level() const { return level_.load(); }
  // True when a message of this kind is written at the current level.
  bool enabled(LogWhen when) const;

  // Appends "<tag> Line <line>::<text>" as one entry; an entry that cannot be written is lost.
  void write(LogWhen when, const char* tag, int line, std::string_view text) const;

 private:
  mutable std::mutex mutex_;  // guards file_ only; entries are written by single appends
  std::filesystem::path file_;
  std::atomic<std::uint8_t> level_{0};
};

// Moves the log onto the backup (replacing it) when it holds at least limitBytes; the next entry
// starts a new log. A log whose size cannot be read, or that is no file, is left for the next
// pass.
void RotateLog(const std::filesystem::path& log, const std::filesystem::path& backup,
               std::uintmax_t limitBytes);

}  // namespace cvd::receiver
