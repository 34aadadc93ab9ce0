#include "mib/store/store_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <span>
#include <system_error>
#include <vector>

#include "mib/store/atomic_file.h"
#include "mib/store/mib_error.h"
#include "mib/store/store_codec.h"

namespace cvd::mib {

namespace {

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
StoreFileSeen SeeStoreFile(const std::filesystem::path& storeFile) {
  std::error_code error;
  if (!std::filesystem::exists(storeFile, error) && !error) return {};
  return {Digest(ReadWholeFile(storeFile))};
}

// Store files of one folder are read and written by one process at a time (an exclusive lock
// of the folder, released when the lock is destroyed). Where the folder cannot be locked the
// work goes on without it.
class FolderLock {
 public:
  explicit FolderLock(const std::filesystem::path& storeFile) {
    std::filesystem::path folder = storeFile.parent_path();
    fd_ = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) return;
    while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
    }
  }
  ~FolderLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

 private:
  int fd_ = -1;
};

}  // namespace

std::filesystem::path StoreBackupPath(const std::filesystem::path& storeFile) {
  std::filesystem::path backup = storeFile;
  backup += ".bak";
  return backup;
}

std::unique_ptr<_MIB_LIST> LoadStoreFile(const std::filesystem::path& storeFile,
                                         StoreFileSeen* seen) {
  FolderLock lock(storeFile);
  StoreFileSeen ignored;
  if (seen == nullptr) seen = &ignored;
  std::filesystem::path backup = StoreBackupPath(storeFile);
  std::error_code error;
  if (std::filesystem::exists(backup, error)) {
    // A save did not finish: the backup holds the store as it was before that save. It is put
    // back only when it is a whole store itself; otherwise the store file is read as it is
    // and the backup stays for inspection.
    try {
      std::vector<std::uint8_t> bytes = ReadWholeFile(backup);
      std::unique_ptr<_MIB_LIST> store = ParseStore(bytes);
      WriteFileAtomically(storeFile, bytes);
      std::filesystem::remove(backup, error);
      *seen = {Digest(bytes)};
      return store;
    } catch (const MibError&) {
    }
  }
  *seen = {};
  std::vector<std::uint8_t> bytes = ReadWholeFile(storeFile);
  *seen = {Digest(bytes)};
  return ParseStore(bytes);
}

StoreFileSeen SaveStoreFile(const std::filesystem::path& storeFile, const _MIB_LIST& store,
                            const StoreFileSeen* expected) {
  std::vector<std::uint8_t> bytes = SerializeStore(store);
  FolderLock lock(storeFile);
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
  // be left that the next load would put back over the new file.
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
