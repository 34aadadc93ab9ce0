// The store file `mymibs.bin` on disk, with the backup that a save keeps while it runs.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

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

// What a reader or a writer saw of a store file: a digest of its bytes, or nothing when there
// was no file. A store remembers it, so that a later save can tell whether another writer
// changed the file meanwhile.
struct StoreFileSeen {
  std::optional<std::uint64_t> digest;
  bool operator==(const StoreFileSeen&) const = default;
};

// Reads the store file. A backup left beside it means that a save did not finish: when the
// backup holds a whole store, it is put back over the store file, read, and deleted; a damaged
// backup is left alone. `seen`, when given, gets what was read, also when the load fails
// (nothing: there was no file). Throws MibError MP_FILE_NOT_ACCESSIBLE (no such file),
// MP_READ_FAILED (damaged file); std::bad_alloc.
std::unique_ptr<_MIB_LIST> LoadStoreFile(const std::filesystem::path& storeFile,
                                         StoreFileSeen* seen = nullptr);

// Writes the store to the store file. The old file is copied to the backup first; the new file
// is written beside it and renamed over it, so the store file is never left half written. The
// backup is deleted just before that rename and kept when writing the new file fails.
// With `expected`, a file that is there must still be what the caller read of it: when
// another writer changed (or made) it since, nothing is written (MP_STORE_CHANGED). Loads and
// saves of store files in one folder take turns, so no writer comes between that check and
// the write. Gives what was written. Throws MibError MP_GENERAL_ERROR (the store cannot be
// written, see SerializeStore; nothing is touched), MP_STORE_CHANGED, MP_FILE_NOT_ACCESSIBLE,
// MP_WRITE_FAILED; std::bad_alloc.
StoreFileSeen SaveStoreFile(const std::filesystem::path& storeFile, const _MIB_LIST& store,
                            const StoreFileSeen* expected = nullptr);

}  // namespace cvd::mib
