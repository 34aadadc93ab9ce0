#include "store_file.h"

#include <cerrno>
#include <cstring>
#include <system_error>

#include "atomic_file.h"
#include "mib_error.h"
#include "store_codec.h"

namespace cvd::mib {

std::filesystem::path StoreBackupPath(const std::filesystem::path& storeFile) {
  std::filesystem::path backup = storeFile;
  backup += ".bak";
  return backup;
}

std::unique_ptr<_MIB_LIST> LoadStoreFile(const std::filesystem::path& storeFile) {
  std::filesystem::path backup = StoreBackupPath(storeFile);
  std::error_code ignored;
  bool backupLeft = std::filesystem::exists(backup, ignored);
  if (backupLeft) {
    try {
      WriteFileAtomically(storeFile, ReadWholeFile(backup));
    } catch (const MibError&) {
      // The backup could not be put back: read the store file as it is and keep the backup.
      backupLeft = false;
    }
  }
  std::unique_ptr<_MIB_LIST> store = ParseStore(ReadWholeFile(storeFile));
  if (backupLeft) std::filesystem::remove(backup, ignored);
  return store;
}

void SaveStoreFile(const std::filesystem::path& storeFile, const _MIB_LIST& store) {
  std::vector<std::uint8_t> bytes = SerializeStore(store);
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
}

}  // namespace cvd::mib
