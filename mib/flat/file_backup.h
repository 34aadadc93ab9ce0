// The copy of the store file that the MIB compiler window keeps while it recompiles a module,
// so that a failed recompile can put the file back: "mymibs.bin" <-> "mymibs.bak".
#pragma once

#include <filesystem>

namespace cvd::mib {

// Copies the store file over its backup (the path with the extension of its file name
// replaced by ".bak", or ".bak" appended when it has none). False when the copy failed; an
// older backup is then unchanged.
bool BackUpStoreFile(const std::filesystem::path& storeFile);

// Copies the backup over its store file (the path with the extension of its file name
// replaced by ".bin") and deletes the backup. False when there is no readable backup or the
// copy failed; the backup is then kept.
bool RestoreStoreFile(const std::filesystem::path& backup);

}  // namespace cvd::mib
