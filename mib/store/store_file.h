// The store file `mymibs.bin` on disk, with the backup that a save keeps while it runs and the
// lock file that its writers take turns by.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "mib/store/lock_file.h"
#include "mib/store/mib_records.h"

namespace cvd::mib {

// The store file used when a caller names none: "mymibs.bin" in the current folder.
inline constexpr const char* kDefaultStoreFile = "mymibs.bin";

// The store file a caller names, or kDefaultStoreFile when it names none (null or empty).
inline std::filesystem::path StoreFileOrDefault(const char* path) {
  return path != nullptr && *path != '\0' ? path : kDefaultStoreFile;
}

// The backup of a store file: its path with ".bak" appended.
std::filesystem::path StoreBackupPath(const std::filesystem::path& storeFile);

// The lock file of a store file's writers (a LockFileHold): its path with ".lock" appended.
std::filesystem::path StoreLockPath(const std::filesystem::path& storeFile);

// What a reader or a writer saw of a store file: a digest of its bytes, or nothing when there
// was no file. A store remembers it, so that a later save can tell whether another writer
// changed the file meanwhile.
struct StoreFileSeen {
  std::optional<std::uint64_t> digest;
  bool operator==(const StoreFileSeen&) const = default;
};

// Reads the store file; takes no lock and writes nothing (a save replaces the file by a rename,
// so the file read is always a whole one). Where the store file is missing or damaged, the
// backup that a save left beside it is read instead when it holds a whole store; the files
// stay as they are. `seen`, when given, gets what the store file held, also when the load
// fails or read the backup (nothing: there was no file). Throws MibError
// MP_FILE_NOT_ACCESSIBLE (no such file), MP_READ_FAILED (damaged file); std::bad_alloc.
std::unique_ptr<_MIB_LIST> LoadStoreFile(const std::filesystem::path& storeFile,
                                         StoreFileSeen* seen = nullptr);

// Writes the store to the store file, holding the writers' lock (StoreLockPath) from the check
// below to the end; a lock that another writer holds for all of the wait gives MP_STORE_BUSY
// and nothing is written. The old file is copied to the backup first; the new
// file is written beside it and renamed over it, so the store file is never left half
// written. The backup is deleted just before that rename and kept when writing the new file
// fails. With `expected`, a file that is there must still be what the caller read of it: when
// another writer changed (or made) it since, nothing is written (MP_STORE_CHANGED). Gives what
// was written. Throws MibError MP_GENERAL_ERROR (the store cannot be written, see
// SerializeStore; nothing is touched), MP_STORE_CHANGED, MP_STORE_BUSY,
// MP_FILE_NOT_ACCESSIBLE (also: the lock file cannot be opened), MP_WRITE_FAILED;
// std::bad_alloc.
StoreFileSeen SaveStoreFile(const std::filesystem::path& storeFile, const _MIB_LIST& store,
                            const StoreFileSeen* expected = nullptr, const LockWait& lockWait = {});

// Deals with a backup of the store file under the writers' lock, where it loses nothing: a
// backup is put back only over a store file that is missing or damaged,
// and only when it holds a whole store itself. Beside a whole store file, which is as new as
// the backup or newer (another writer's save included), the store file is kept. The backup is
// then deleted. Throws MibError MP_FILE_NOT_ACCESSIBLE (no backup, or a store file that is
// there but cannot be read), MP_READ_FAILED (a damaged backup beside a missing or damaged
// store), MP_STORE_BUSY, MP_WRITE_FAILED; the backup is kept after any of these.
void RestoreStoreBackup(const std::filesystem::path& backup, const std::filesystem::path& storeFile,
                        const LockWait& lockWait = {});

}  // namespace cvd::mib
