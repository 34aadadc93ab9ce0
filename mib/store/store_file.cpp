#include "mib/store/store_file.h"

#include <algorithm>
#include <span>
#include <system_error>
#include <vector>

#include "mib/store/atomic_file.h"
#include "mib/store/mib_error.h"
#include "mib/store/store_codec.h"

namespace cvd::mib {

namespace {

namespace fs = std::filesystem;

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
  LockFileHold lock(StoreLockPath(storeFile), lockWait);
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
  LockFileHold lock(StoreLockPath(storeFile), lockWait);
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
