/*
 * Builds stamp and message as one string, then appends it, so both normally reach the file in one
 * write. The file is opened and closed for each entry.
 */
#include "platform/logentry/log_entry.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace cvd {

std::string FormatLogEntry(std::string_view message, std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  char stamp[32];
  // tm_mon counts from 0 and tm_year from 1900: January 2004 is 0 and 104, printed as 01 and 04.
  std::snprintf(stamp, sizeof stamp, "[%02d/%02d/%02d %02d:%02d:%02d]\n", local.tm_mon + 1,
                local.tm_mday, local.tm_year % 100, local.tm_hour, local.tm_min, local.tm_sec);
  std::string entry(stamp);
  entry.append(message);
  return entry;
}

bool AppendLogEntry(const std::filesystem::path& file, std::string_view message, std::time_t when) {
  const std::string entry = FormatLogEntry(message, when);
  // O_APPEND places each write at the current end, even with several writers. O_NOFOLLOW makes the
  // open fail when the last path component is a symbolic link.
  int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  std::size_t done = 0;
  while (done < entry.size()) {
    ssize_t n = ::write(fd, entry.data() + done, entry.size() - done);
    // A signal before any byte was written is no failure; the write is repeated.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += std::size_t(n);
  }
  bool ok = ::close(fd) == 0 && done == entry.size();
  return ok;
}

}  // namespace cvd
