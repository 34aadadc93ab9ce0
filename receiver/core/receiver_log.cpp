#include "receiver/core/receiver_log.h"

#include <sys/stat.h>

#include <cstdarg>
#include <system_error>

#include "platform/logentry/log_entry.h"
#include "platform/text/string_printf.h"

namespace cvd::receiver {

void ReceiverLog::setFile(std::filesystem::path file) {
  std::lock_guard lock(mutex_);
  file_ = std::move(file);
}

std::filesystem::path ReceiverLog::file() const {
  std::lock_guard lock(mutex_);
  return file_;
}

bool ReceiverLog::enabled(LogWhen when) const {
  int level = level_.load();
  switch (when) {
    case LogWhen::Always:
      return true;
    case LogWhen::Warning:
      return level > 1;
    case LogWhen::Info:
      return level > 2;
    case LogWhen::Trace:
      return level > 3;
  }
  return false;
}

void ReceiverLog::write(LogWhen when, const char* tag, int line, std::string_view text) const {
  if (!enabled(when)) return;
  std::filesystem::path target = file();
  if (target.empty()) return;
  std::string message = StringPrintf("%s Line %d::", tag, line);
  message.append(text);
  AppendLogEntry(target, message);
}

void RotateLog(const std::filesystem::path& log, const std::filesystem::path& backup,
               std::uintmax_t limitBytes) {
  if (limitBytes == 0) return;
  // The log's folder may be writable by others (the program folder, by the administrators'
  // group): only a file by that name is rotated, by renaming it, which reads and writes no file
  // a link at either name leads to.
  struct stat info {};
  if (::lstat(log.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
      std::uintmax_t(info.st_size) < limitBytes)
    return;
  std::error_code error;
  std::filesystem::rename(log, backup, error);
}

}  // namespace cvd::receiver
