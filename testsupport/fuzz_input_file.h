// For fuzz targets whose parser reads a file by name: a private folder for the life of the
// process, and the input written whole into a file there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "testsupport/temp_dir.h"

namespace cvd::testing {

inline const std::filesystem::path& FuzzFolder() {
  static const TempDir folder;
  return folder.path();
}

// Replaces the file's contents with the input; a write that fails ends the run, since the
// parser would otherwise read something else than the input.
inline void WriteFuzzInput(const std::filesystem::path& file, const std::uint8_t* data,
                           std::size_t size) {
  std::FILE* out = std::fopen(file.c_str(), "wb");
  if (out == nullptr) std::abort();
  bool written = size == 0 || std::fwrite(data, 1, size, out) == size;
  if (std::fclose(out) != 0 || !written) std::abort();
}

}  // namespace cvd::testing
