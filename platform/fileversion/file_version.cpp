/*
 * Finds the version note in a 64-bit ELF file by reading its headers straight from disk.
 * ReadFileVersion checks the file header, loads the section table and the name table, picks the
 * section by name and hands its bytes to FindNote, which walks the notes. A check that fails at
 * any stage yields an empty result, with no reason given.
 */
#include "platform/fileversion/file_version.h"

#include <elf.h>

#include <bit>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace cvd::fileversion {
namespace {

// Reads `size` bytes at `offset`; false when the file is shorter.
bool ReadAt(std::ifstream& in, std::uint64_t offset, void* out, std::size_t size) {
  // An earlier read past the end leaves error flags set, and the read after it would then fail.
  in.clear();
  in.seekg(static_cast<std::streamoff>(offset));
  in.read(static_cast<char*>(out), static_cast<std::streamsize>(size));
  return in.gcount() == static_cast<std::streamsize>(size);
}

std::uint64_t Align4(std::uint64_t n) { return (n + 3) & ~std::uint64_t{3}; }

// Finds our note among the notes of one section's bytes.
std::optional<FileVersion> FindNote(const std::vector<char>& bytes) {
  std::uint64_t at = 0;
  while (at + sizeof(Elf64_Nhdr) <= bytes.size()) {
    Elf64_Nhdr header;
    std::memcpy(&header, bytes.data() + at, sizeof header);
    std::uint64_t name = at + sizeof header;
    // Name and data are padded to four bytes: with at 0, an 8-byte name and 8 bytes of data after
    // the 12-byte header, desc is 20 and next is 28.
    std::uint64_t desc = name + Align4(header.n_namesz);
    std::uint64_t next = desc + Align4(header.n_descsz);
    if (next > bytes.size()) return std::nullopt;
    // n_namesz counts the closing null, so Halcyra must give 8; the length is compared first, so
    // memcmp stays within the name.
    bool ours = header.n_type == kNoteType && header.n_namesz == std::strlen(kNoteName) + 1 &&
                std::memcmp(bytes.data() + name, kNoteName, header.n_namesz) == 0 &&
                header.n_descsz == 2 * sizeof(std::uint32_t);
    if (ours) {
      FileVersion version;
      std::memcpy(&version.mostSignificant, bytes.data() + desc, 4);
      std::memcpy(&version.leastSignificant, bytes.data() + desc + 4, 4);
      return version;
    }
    at = next;
  }
  return std::nullopt;
}

}  // namespace

std::optional<FileVersion> ReadFileVersion(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  Elf64_Ehdr elf;
  if (!ReadAt(in, 0, &elf, sizeof elf) || std::memcmp(elf.e_ident, ELFMAG, SELFMAG) != 0 ||
      elf.e_ident[EI_CLASS] != ELFCLASS64)
    return std::nullopt;
  const unsigned char nativeOrder =
      std::endian::native == std::endian::little ? ELFDATA2LSB : ELFDATA2MSB;
  // The structures are read as raw bytes without swapping, so only the native order will do; the
  // index test also rejects a file with no sections.
  if (elf.e_ident[EI_DATA] != nativeOrder || elf.e_shentsize != sizeof(Elf64_Shdr) ||
      elf.e_shstrndx >= elf.e_shnum)
    return std::nullopt;

  std::vector<Elf64_Shdr> sections(elf.e_shnum);
  if (!ReadAt(in, elf.e_shoff, sections.data(), sections.size() * sizeof(Elf64_Shdr)))
    return std::nullopt;
  const Elf64_Shdr& names = sections[elf.e_shstrndx];
  // Section names are short; a name table beyond a megabyte is not a file we made.
  if (names.sh_size > (1u << 20)) return std::nullopt;
  // The extra zero byte ends the last name even if the table does not, so strcmp stops inside the
  // buffer.
  std::vector<char> nameBytes(names.sh_size + 1, '\0');
  if (!ReadAt(in, names.sh_offset, nameBytes.data(), names.sh_size)) return std::nullopt;

  for (const Elf64_Shdr& section : sections) {
    if (section.sh_name >= names.sh_size) continue;
    if (std::strcmp(nameBytes.data() + section.sh_name, kNoteSection) != 0) continue;
    if (section.sh_type == SHT_NOBITS || section.sh_size > 4096) return std::nullopt;
    std::vector<char> bytes(section.sh_size);
    if (!ReadAt(in, section.sh_offset, bytes.data(), bytes.size())) return std::nullopt;
    return FindNote(bytes);
  }
  return std::nullopt;
}

}  // namespace cvd::fileversion
