// The console's registry reader and DWORD writer: settings read as text whatever their type,
// and numbers written only into keys that already exist.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/registry/registry.h"

namespace cvd::console {

// Values longer than this many bytes (a text's final NUL included) cannot be read.
inline constexpr std::size_t kRegistryReadLimit = 1024;

// Reads one value as text: a REG_SZ up to its first NUL, a REG_DWORD as its decimal number.
// Any other type reads as the empty text, with success. False (and the empty text) when the
// key or the value is missing, the value is longer than kRegistryReadLimit, or a DWORD is
// above 2147483647.
bool RegReadValue(const reg::Registry& registry, reg::Hive root, std::string_view subkey,
                  std::string_view valueName, std::string& value);

// Writes a REG_DWORD into an existing key; the key is never created. True when written.
bool RegWriteDword(const reg::Registry& registry, reg::Hive root, std::string_view subkey,
                   std::string_view valueName, std::uint32_t value);

// The number an upper-case hexadecimal text stands for; nothing when the text holds another
// character or the number is above 2147483647. The empty text is 0.
std::optional<std::int32_t> HexToLong(std::string_view hex);

}  // namespace cvd::console
