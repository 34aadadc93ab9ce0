#include "mib/flat/file_backup.h"

#include <system_error>
#include <vector>

#include "mib/store/atomic_file.h"
#include "mib/store/mib_error.h"

namespace cvd::mib {
namespace {

// Replaces `to` with the bytes of `from`; a reader of `to` never sees a part of the copy.
bool CopyWhole(const std::filesystem::path& from, const std::filesystem::path& to) {
  return RunForStatus([&] { WriteFileAtomically(to, ReadWholeFile(from)); }) == MP_SUCCESS;
}

std::filesystem::path WithExtension(std::filesystem::path path, const char* extension) {
  return path.replace_extension(extension);
}

}  // namespace

bool BackUpStoreFile(const std::filesystem::path& storeFile) {
  return CopyWhole(storeFile, WithExtension(storeFile, ".bak"));
}

bool RestoreStoreFile(const std::filesystem::path& backup) {
  if (!CopyWhole(backup, WithExtension(backup, ".bin"))) return false;
  std::error_code ignored;
  std::filesystem::remove(backup, ignored);
  return true;
}

}  // namespace cvd::mib
