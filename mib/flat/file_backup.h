// The copy of the store file that the MIB compiler window keeps while it recompiles a module:
// "mymibs.bin" <-> "mymibs.bak".
#pragma once

#include <filesystem>

#include "mib/store/store_file.h"

namespace cvd::mib {

// Copies the store file over its backup (the path with the extension of its file name
// replaced by ".bak", or ".bak" appended when it has none). False when the copy failed; an
// older backup is then unchanged.
bool BackUpStoreFile(const std::filesystem::path& storeFile);

// Deals with the backup of its store file (the path with the extension of its file name
// replaced by ".bin") by the rule of RestoreStoreBackup: put back only over a store file that
// is missing or damaged, then deleted; another writer of the store file is waited for as
// `lockWait` says. False when the backup is kept (see RestoreStoreBackup).
bool RestoreStoreFile(const std::filesystem::path& backup, const LockWait& lockWait = {});

}  // namespace cvd::mib
