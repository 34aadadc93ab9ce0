#include "mib/store/store_file.h"

#include <system_error>
#include <vector>

#include "mib/store/atomic_file.h"
#include "mib/store/mib_error.h"
#include "mib/store/store_codec.h"

namespace cvd::mib {

std::filesystem::path StoreBackupPath(const std::filesystem::path& storeFile) {
  std::filesystem::path backup = storeFile;
  backup += ".bak";
  return backup;
}

std::unique_ptr<_MIB_LIST> LoadStoreFile(const std::filesystem::path& storeFile) {
  std::filesystem::path backup = StoreBackupPath(storeFile);
  std::error_code ignored;
  if (std::filesystem::exists(backup, ignored)) {
    // A save did not finish: the backup holds the store as it was before that save. It is put
    // back only when it is a whole store itself; otherwise the store file is read as it is
    // and the backup stays for inspection.
    try {
      std::vector<std::uint8_t> bytes = ReadWholeFile(backup);
      std::unique_ptr<_MIB_LIST> store = ParseStore(bytes);
      WriteFileAtomically(storeFile, bytes);
      std::filesystem::remove(backup, ignored);
      return store;
    } catch (const MibError&) {
    }
  }
  return ParseStore(ReadWholeFile(storeFile));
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
