#include "libs/inventory/log_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "platform/logentry/log_entry.h"

namespace cvd::inventory {

LogFile::LogFile(std::filesystem::path file, std::filesystem::path backup)
    : file_(std::move(file)), backup_(std::move(backup)) {}

void LogFile::write(std::string_view message) {
  std::call_once(checked_, [this] { rotate(); });
  AppendLogEntry(file_, message);
}

void LogFile::rotate() const {
  int fd = ::open(file_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;  // no log yet: nothing to move
  // The lock makes the size check and the move one step for every process that rotates.
  while (flock(fd, LOCK_EX) != 0 && errno == EINTR) {
  }
  struct stat open {
  }, named{};
  bool stillTheLog = fstat(fd, &open) == 0 && stat(file_.c_str(), &named) == 0 &&
                     open.st_ino == named.st_ino && open.st_dev == named.st_dev;
  if (stillTheLog && std::size_t(open.st_size) >= kRotateSize)
    std::rename(file_.c_str(), backup_.c_str());
  ::close(fd);
}

}  // namespace cvd::inventory
