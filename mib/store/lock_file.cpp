#include "mib/store/lock_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <thread>

#include "mib/store/mib_error.h"

namespace cvd::mib {

namespace {

constexpr mode_t kLockFileMode = 0640;
// How often a writer looks again at a lock that another writer holds.
constexpr std::chrono::milliseconds kLockRetry{20};

// Opens the lock file, making it when it is not there. -1 with errno when it cannot be opened.
int OpenLockFile(const std::filesystem::path& lockFile) {
  for (;;) {
    int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      // Whatever the umask. Should this fail, the file keeps 0600: still no one else's.
      (void)::fchmod(fd, kLockFileMode);
      return fd;
    }
    if (errno != EEXIST) return -1;
    fd = ::open(lockFile.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    // A member of the file's group may only read it; a descriptor for reading locks as well.
    if (fd < 0 && errno == EACCES) fd = ::open(lockFile.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0 || errno != ENOENT) return fd;
  }
}

}  // namespace

LockFileHold::LockFileHold(const std::filesystem::path& lockFile, const LockWait& wait) {
  fd_ = OpenLockFile(lockFile);
  if (fd_ < 0) {
    throw MibError(MP_FILE_NOT_ACCESSIBLE,
                   "cannot open " + lockFile.string() + ": " + std::strerror(errno));
  }
  const auto deadline = std::chrono::steady_clock::now() + wait.limit;
  while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    const int reason = errno;
    const auto left = deadline - std::chrono::steady_clock::now();
    if (reason == EWOULDBLOCK && left > left.zero()) {
      std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(left, kLockRetry));
      if (wait.meanwhile) wait.meanwhile();
      continue;
    }
    ::close(fd_);
    if (reason == EWOULDBLOCK) {
      throw MibError(MP_STORE_BUSY, lockFile.string() + " is held by another writer");
    }
    throw MibError(MP_FILE_NOT_ACCESSIBLE,
                   "cannot lock " + lockFile.string() + ": " + std::strerror(reason));
  }
}

LockFileHold::~LockFileHold() { ::close(fd_); }

}  // namespace cvd::mib
