#include "receiver/core/receiver_log.h"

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
  std::error_code error;
  std::uintmax_t size = std::filesystem::file_size(log, error);
  if (error || size < limitBytes) return;
  std::filesystem::copy_file(log, backup, std::filesystem::copy_options::overwrite_existing, error);
  if (error) return;
  std::filesystem::remove(log, error);
}

}  // namespace cvd::receiver
