#include "mib/flat/file_backup.h"

#include "mib/store/atomic_file.h"
#include "mib/store/mib_error.h"
#include "mib/store/store_file.h"

namespace cvd::mib {
namespace {

std::filesystem::path WithExtension(std::filesystem::path path, const char* extension) {
  return path.replace_extension(extension);
}

}  // namespace

bool BackUpStoreFile(const std::filesystem::path& storeFile) {
  // A reader of the backup never sees a part of the copy.
  return RunForStatus([&] {
           WriteFileAtomically(WithExtension(storeFile, ".bak"), ReadWholeFile(storeFile));
         }) == MP_SUCCESS;
}

bool RestoreStoreFile(const std::filesystem::path& backup, const LockWait& lockWait) {
  return RunForStatus([&] {
           RestoreStoreBackup(backup, WithExtension(backup, ".bin"), lockWait);
         }) == MP_SUCCESS;
}

}  // namespace cvd::mib
