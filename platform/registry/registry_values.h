// Registry values read as text whatever their type, the two ways the suite's programs have
// always read them, and a DWORD written only into a key that already exists.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/registry/registry.h"

namespace cvd::reg {

// Values longer than this many bytes (a text's final NUL included) cannot be read.
inline constexpr std::size_t kRegistryReadLimit = 1024;

// Reads one value as text, as the trap console, the suite console and the MIB compiler window
// do: a REG_SZ up to its first NUL, a REG_DWORD as its decimal number. Any other type reads
// as the empty text, with success. False (and the empty text) when the key or the value is
// missing, the value is longer than kRegistryReadLimit, or a DWORD is above 2147483647.
bool RegReadValue(const Registry& registry, Hive root, std::string_view subkey,
                  std::string_view valueName, std::string& value);

// Writes a REG_DWORD into an existing key; the key is never created. True when written.
bool RegWriteDword(const Registry& registry, Hive root, std::string_view subkey,
                   std::string_view valueName, std::uint32_t value);

// The number an upper-case hexadecimal text stands for; nothing when the text holds another
// character or the number is above 2147483647. The empty text is 0.
std::optional<std::int32_t> HexToLong(std::string_view hex);

// One value of an open key into a text variable, as the support centre and the explorer read
// them: a string value's text, a DWORD's decimal digits (signed), empty when the value is
// missing; a value of another type leaves `result` as it was.
void readRegistryValue(const Key& key, std::string_view valueName, std::string& result);
// readRegistryValue of one value of a key of HKEY_LOCAL_MACHINE; empty when the key or the
// value is missing.
std::string ReadMachineValue(const Registry& registry, std::string_view keyPath,
                             std::string_view valueName);

}  // namespace cvd::reg
