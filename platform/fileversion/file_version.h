// The version a program or library states about itself, as Windows kept it in a version
// resource: two 32-bit words, major.minor and build.revision. The build adds a version note
// (an ELF note section ".note.halcyra.version", cmake/CvdVersionNote.cmake) to every program
// and shared library; this reads it back from the file without loading it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

namespace cvd::fileversion {

inline constexpr const char* kNoteSection = ".note.halcyra.version";
inline constexpr const char* kNoteName = "Halcyra";  // the note's owner name
inline constexpr std::uint32_t kNoteType = 1;

struct FileVersion {
  std::uint32_t mostSignificant = 0;   // major << 16 | minor
  std::uint32_t leastSignificant = 0;  // build << 16 | revision
  bool operator==(const FileVersion&) const = default;
};

// The version note of an ELF file; nothing when the file cannot be read, is no 64-bit ELF
// file of this machine's byte order, or carries no well-formed note.
std::optional<FileVersion> ReadFileVersion(const std::filesystem::path& file);

}  // namespace cvd::fileversion
