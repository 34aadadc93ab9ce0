// The byte layout of the store file: all integers little-endian, every text written with its
// terminating zero byte, every length field counting that byte. Private to the store codec.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace cvd::mib::layout {

inline constexpr std::uint32_t kVersion = 1;
inline constexpr std::uint32_t kMagic = 0x0F0F0F0F;
inline constexpr std::size_t kHeaderSize = 16;  // version, 0, magic, size of the size table
inline constexpr std::uint32_t kSizeTableSize = 20;

// Entries of the size table, which gives the size of each fixed-size record.
enum Record : std::size_t {
  kCountTable,
  kCommunity,
  kModule,
  kTextConvHeader,
  kNodeHeader,
  kDefinitionHeader,
  kEnumHeader,
  kTrapHeader,
  kTrapVariableHeader,
  kTrapModule,
  kRecordKinds,
};

// The sizes this library writes. A file may give smaller ones (its records' fields are taken
// from the start of what is read), never larger ones.
inline constexpr std::array<std::uint16_t, kRecordKinds> kRecordSizes = {20, 262, 332, 12, 16,
                                                                         20, 8,   28,  4,  4};
// The smallest sizes that still hold every field a reader takes from the record: the texts of
// communities and modules need at least their terminating zero, the enumeration header's
// reserved word may be missing.
inline constexpr std::array<std::uint16_t, kRecordKinds> kMinRecordSizes = {20, 3, 73, 12, 16,
                                                                            20, 6, 28, 4,  4};

// Fixed text fields: offset and width inside their record.
inline constexpr std::size_t kCommunityNameOffset = 2;
inline constexpr std::size_t kCommunityNameWidth = 260;
inline constexpr std::size_t kModuleNameOffset = 4;
inline constexpr std::size_t kModuleNameWidth = 68;
inline constexpr std::size_t kModuleOidOffset = 72;
inline constexpr std::size_t kModuleOidWidth = 260;

inline constexpr std::uint32_t kDefinitionFlag = 1;

}  // namespace cvd::mib::layout
