// The store file `mymibs.bin` on disk, with the backup that a save keeps while it runs.
#pragma once

#include <filesystem>
#include <memory>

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

// Reads the store file. A backup left beside it means that a save did not finish: when the
// backup holds a whole store, it is put back over the store file, read, and deleted; a damaged
// backup is left alone. Throws MibError MP_FILE_NOT_ACCESSIBLE (no such file), MP_READ_FAILED
// (damaged file); std::bad_alloc.
std::unique_ptr<_MIB_LIST> LoadStoreFile(const std::filesystem::path& storeFile);

// Writes the store to the store file. The old file is copied to the backup first; the new file
// is written beside it and renamed over it, so the store file is never left half written. The
// backup is deleted just before that rename and kept when writing the new file fails. Throws
// MibError MP_GENERAL_ERROR (the store cannot be written, see SerializeStore; nothing is touched),
// MP_FILE_NOT_ACCESSIBLE, MP_WRITE_FAILED; std::bad_alloc.
void SaveStoreFile(const std::filesystem::path& storeFile, const _MIB_LIST& store);

}  // namespace cvd::mib
