// The lock files that the MIB files' writers take turns by: a file beside the files they
// guard, made once and never deleted, locked exclusively by one writer at a time.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <utility>

namespace cvd::mib {

// How long a writer waits for another writer of the same store file before it gives up.
inline constexpr std::chrono::milliseconds kStoreLockWait{5000};

// A writer's wait for another writer: at most `limit`, running `meanwhile` (when given) each
// time it looks at the lock again, about every 20 ms, so that the window that waits goes on
// painting.
struct LockWait {
  LockWait(std::chrono::milliseconds limit = kStoreLockWait, std::function<void()> meanwhile = {})
      : limit(limit), meanwhile(std::move(meanwhile)) {}
  std::chrono::milliseconds limit;
  std::function<void()> meanwhile;
};

// Holds the exclusive lock of `lockFile` while it lives, making the file when it is missing:
// readable and writable by its owner, readable by its group (the group of the folder where
// that is setgid, in the installed program folder the administrators'), and not open to
// anyone else, so that no one but the writers can hold them up; reading is all that locking
// needs. The lock goes with the process, however it ends. Throws MibError MP_STORE_BUSY when
// another writer holds the lock for all of the wait, MP_FILE_NOT_ACCESSIBLE when the file
// cannot be opened or locked.
class LockFileHold {
 public:
  LockFileHold(const std::filesystem::path& lockFile, const LockWait& wait);
  ~LockFileHold();
  LockFileHold(const LockFileHold&) = delete;
  LockFileHold& operator=(const LockFileHold&) = delete;

 private:
  int fd_ = -1;
};

}  // namespace cvd::mib
