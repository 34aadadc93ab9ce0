// Whole-file reads and writes for the store file and its backups. A write goes to a temporary
// file beside the target, which is flushed to disk and renamed over the target, so a reader
// sees either the old file or the whole new one, never a part.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <vector>

namespace cvd::mib {

// The file's bytes. Throws MibError MP_FILE_NOT_ACCESSIBLE when it cannot be opened (or is
// not a regular file), MP_READ_FAILED when reading fails.
std::vector<std::uint8_t> ReadWholeFile(const std::filesystem::path& path);

// Replaces `path` with `bytes`. The new file keeps the permissions of the file it replaces
// (0644 when there was none). `beforeRename`, when given, runs once the new file is on disk
// and before it takes the place of `path`. Throws MibError MP_FILE_NOT_ACCESSIBLE when the
// temporary file cannot be created, MP_WRITE_FAILED when writing, flushing or renaming fails;
// on any failure, `beforeRename` throwing included, `path` is unchanged and no temporary file
// is left.
void WriteFileAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                         const std::function<void()>& beforeRename = {});

}  // namespace cvd::mib
