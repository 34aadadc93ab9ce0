/*
 * Builds each message as one stamped text, writes it to the console, then appends it to the log
 * file. The count of messages written decides when the file is renamed to the old-log path, just
 * before the next append. SetFile must come before Log or EmptyFile, because both open the stored
 * path. File failures are reported on the error stream and do not reach the caller.
 */
#include "radio/common/message_logger.h"

#include <cstdarg>
#include <cstdio>
#include <memory>

#include "platform/text/string_printf.h"
#include "radio/common/local_time.h"

namespace cvd::radio {

namespace {

constexpr std::size_t kMaxPathLength = 511;
// With the 8 characters of "-old.txt" the old path is at most 510 long, within kMaxPathLength.
constexpr std::size_t kMaxOldLogBase = 502;
constexpr const char* kErrorPrefix = "ERROR: ";
constexpr const char* kCannotMove = "ERROR: Can't move '%s' to '%s'.\n";
constexpr const char* kCannotOpen = "ERROR: Can't open '%s' for writing message logs.\n";

using File = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

// "MM/DD/YY HH:MM:SS " in local time, as the C run time's _strdate and _strtime give it.
std::string Stamp(std::time_t when) { return LocalTimeText(when, "%m/%d/%y %H:%M:%S "); }

bool EndsWithLineFeed(const char* format) {
  const std::string_view text(format);
  return !text.empty() && text.back() == '\n';
}

}  // namespace

std::string OldLogPath(const std::string& path) {
  std::string base = path.substr(0, kMaxOldLogBase);
  if (const std::size_t dot = base.rfind('.'); dot != std::string::npos) base.resize(dot);
  return base + "-old.txt";
}

MessageLogger::MessageLogger(std::FILE* console, std::FILE* errors)
    : console_(console), errors_(errors), clock_([] { return std::time(nullptr); }) {
  // localtime_r is not required to read the time zone setting itself, so it is loaded once here.
  tzset();
}

void MessageLogger::SetFile(const std::string& path) {
  path_ = path.substr(0, kMaxPathLength);
  oldPath_ = OldLogPath(path_);
}

void MessageLogger::SetLevel(int level) { level_ = level < 0 ? 0 : level; }

void MessageLogger::SetMaxLines(int lines) { maxLines_ = lines; }

void MessageLogger::EmptyFile() const {
  if (std::FILE* file = std::fopen(path_.c_str(), "w")) std::fclose(file);
}

void MessageLogger::Log(int level, const char* format, ...) {
  if (level > level_) return;
  va_list args;
  va_start(args, format);
  std::string text =
      Stamp(clock_()) + (level == kLogError ? kErrorPrefix : "") + StringVPrintf(format, args);
  va_end(args);
  // Only the format is examined, not the finished text, so a line feed that comes from an argument
  // does not count.
  if (!EndsWithLineFeed(format)) text += '\n';

  std::fputs(text.c_str(), console_);
  std::fflush(console_);

  // The test runs before the append: with a limit of 500, message 501 still goes to the current
  // file and message 502 starts a new one.
  if (lineCount_ > maxLines_) {
    // The count restarts even if the move fails, so the next try comes only after the limit is
    // passed again.
    lineCount_ = 0;
    MoveAside();
  }
  // Opening after the move lets "a" create the fresh file.
  File file(std::fopen(path_.c_str(), "a"), &std::fclose);
  if (!file) {
    std::fprintf(errors_, kCannotOpen, path_.c_str());
    return;
  }
  std::fputs(text.c_str(), file.get());
  ++lineCount_;
}

void MessageLogger::MoveAside() {
  // rename() replaces an old log left by an earlier move.
  if (std::rename(path_.c_str(), oldPath_.c_str()) != 0)
    std::fprintf(errors_, kCannotMove, path_.c_str(), oldPath_.c_str());
}

}  // namespace cvd::radio
