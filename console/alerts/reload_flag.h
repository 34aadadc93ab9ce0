// Telling the receiver that the trap alert rules changed: the REG_DWORD value KxActionUpdate
// under HKEY_LOCAL_MACHINE\SOFTWARE\Halcyra\Marlowen\Manager set to 1. The receiver reloads
// its rules when it finds the value set and writes 0 back; the console only ever writes 1.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "registry.h"

namespace cvd::alerts {

inline constexpr std::string_view kManagerKey = "SOFTWARE\\Halcyra\\Marlowen\\Manager";
inline constexpr std::string_view kActionUpdateValue = "KxActionUpdate";

// Writes one REG_DWORD value into an existing key and says whether it was written.
using DwordWriter = std::function<bool(reg::Hive hive, std::string_view keyPath,
                                       std::string_view valueName, std::uint32_t value)>;

// Writes into a registry store: opens the existing key with the set-value right only and writes
// 4 bytes. A missing key, one that cannot be opened for setting values, or a failed write gives
// false; a key is never created.
bool RegWriteDword(const reg::Registry& registry, reg::Hive hive, std::string_view keyPath,
                   std::string_view valueName, std::uint32_t value);
// RegWriteDword on `registry`, as a DwordWriter.
DwordWriter RegistryDwordWriter(reg::Registry registry);

// Sets KxActionUpdate to 1 through `write`; false when it could not be written.
bool RaiseActionUpdate(const DwordWriter& write);

}  // namespace cvd::alerts
