#include "mib/store/store_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <span>
#include <system_error>
#include <thread>
#include <vector>

#include "mib/store/atomic_file.h"
#include "mib/store/mib_error.h"
#include "mib/store/store_codec.h"

namespace cvd::mib {

namespace {

namespace fs = std::filesystem;

// The lock file lets in its owner and its group only: in the installed program folder, which
// is setgid, that group is the administrators'. Reading is all that locking needs.
constexpr mode_t kLockFileMode = 0640;
// How often a writer looks again at a lock that another writer holds.
constexpr std::chrono::milliseconds kLockRetry{20};

// FNV-1a over the file's bytes: a change of the file is told from its digest.
std::uint64_t Digest(std::span<const std::uint8_t> bytes) {
  std::uint64_t hash = 14695981039346656037ull;
  for (std::uint8_t byte : bytes) {
    hash ^= byte;
    hash *= 1099511628211ull;
  }
  return hash;
}

// What the store file holds now.
StoreFileSeen SeeStoreFile(const fs::path& storeFile) {
  std::error_code error;
  if (!fs::exists(storeFile, error) && !error) return {};
  return {Digest(ReadWholeFile(storeFile))};
}

// True when reading the store file failed because it is not there or is not a whole store:
// only then is a backup of it of any use.
bool MissingOrDamaged(const fs::path& storeFile, const MibError& error) {
  std::error_code ignored;
  return error.status() == MP_READ_FAILED || !fs::exists(storeFile, ignored);
}

// Opens the lock file, making it when it is not there. -1 with errno when it cannot be opened.
int OpenLockFile(const fs::path& lockFile) {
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

// The guard of a store file's writers, held while it lives: an exclusive lock of the lock file
// beside the store file. Readers never take it (a save replaces the store file by a rename, so
// a reader sees the old file or the whole new one), and another user cannot open the lock file,
// so no one but the writers can hold the writers up. A writer waits for another at most the
// wait's limit, then gives up with MP_STORE_BUSY.
class WriterLock {
 public:
  WriterLock(const fs::path& storeFile, const LockWait& wait) {
    const fs::path lockFile = StoreLockPath(storeFile);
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
        std::this_thread::sleep_for(
            std::min<std::chrono::steady_clock::duration>(left, kLockRetry));
        if (wait.meanwhile) wait.meanwhile();
        continue;
      }
      ::close(fd_);
      if (reason == EWOULDBLOCK) {
        throw MibError(MP_STORE_BUSY, storeFile.string() + " is being written by another writer");
      }
      throw MibError(MP_FILE_NOT_ACCESSIBLE,
                     "cannot lock " + lockFile.string() + ": " + std::strerror(reason));
    }
  }
  ~WriterLock() { ::close(fd_); }
  WriterLock(const WriterLock&) = delete;
  WriterLock& operator=(const WriterLock&) = delete;

 private:
  int fd_ = -1;
};

}  // namespace

std::filesystem::path StoreBackupPath(const std::filesystem::path& storeFile) {
  std::filesystem::path backup = storeFile;
  backup += ".bak";
  return backup;
}

std::filesystem::path StoreLockPath(const std::filesystem::path& storeFile) {
  std::filesystem::path lock = storeFile;
  lock += ".lock";
  return lock;
}

std::unique_ptr<_MIB_LIST> LoadStoreFile(const std::filesystem::path& storeFile,
                                         StoreFileSeen* seen) {
  StoreFileSeen ignored;
  if (seen == nullptr) seen = &ignored;
  *seen = {};
  try {
    std::vector<std::uint8_t> bytes = ReadWholeFile(storeFile);
    *seen = {Digest(bytes)};
    return ParseStore(bytes);
  } catch (const MibError& error) {
    if (!MissingOrDamaged(storeFile, error)) throw;
    // A save that did not finish left its backup, which holds the store as it was before:
    // read in place of a store file that is missing or damaged, when it is a whole store.
    try {
      return ParseStore(ReadWholeFile(StoreBackupPath(storeFile)));
    } catch (const MibError&) {
    }
    throw;
  }
}

void RestoreStoreBackup(const std::filesystem::path& backup, const std::filesystem::path& storeFile,
                        const LockWait& lockWait) {
  std::vector<std::uint8_t> bytes = ReadWholeFile(backup);
  WriterLock lock(storeFile, lockWait);
  try {
    ParseStore(ReadWholeFile(storeFile));
  } catch (const MibError& error) {
    if (!MissingOrDamaged(storeFile, error)) throw;
    ParseStore(bytes);  // a backup that is not a whole store either stays, for inspection
    WriteFileAtomically(storeFile, bytes);
  }
  std::error_code ignored;
  std::filesystem::remove(backup, ignored);
}

StoreFileSeen SaveStoreFile(const std::filesystem::path& storeFile, const _MIB_LIST& store,
                            const StoreFileSeen* expected, const LockWait& lockWait) {
  std::vector<std::uint8_t> bytes = SerializeStore(store);
  WriterLock lock(storeFile, lockWait);
  // A file that is gone holds nothing that the save could overwrite.
  StoreFileSeen now = expected != nullptr ? SeeStoreFile(storeFile) : StoreFileSeen{};
  if (now.digest && now != *expected) {
    throw MibError(MP_STORE_CHANGED,
                   storeFile.string() + " was changed by another writer since it was read");
  }
  std::filesystem::path backup = StoreBackupPath(storeFile);
  // The save goes on when there is no old file or it cannot be copied.
  try {
    WriteFileAtomically(backup, ReadWholeFile(storeFile));
  } catch (const MibError&) {
  }
  // The backup goes before the new file takes the store's place: once renamed, no backup may
  // be left that could be read in place of the new file.
  WriteFileAtomically(storeFile, bytes, [&] {
    std::error_code error;
    std::filesystem::remove(backup, error);
    if (error) {
      throw MibError(MP_WRITE_FAILED,
                     "cannot delete the backup " + backup.string() + ": " + error.message());
    }
  });
  return {Digest(bytes)};
}

}  // namespace cvd::mib
