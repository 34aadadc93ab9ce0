// Telling the receiver that the trap alert rules changed: the REG_DWORD value KxActionUpdate
// under HKEY_LOCAL_MACHINE\SOFTWARE\Halcyra\Marlowen\Manager set to 1. The receiver reloads
// its rules when it finds the value set and writes 0 back; the console only ever writes 1.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "console/settings/console_names.h"
#include "platform/registry/registry.h"

namespace cvd::alerts {

using console::kManagerKey;
inline constexpr std::string_view kActionUpdateValue = "KxActionUpdate";

// Writes one REG_DWORD value into an existing key and says whether it was written.
using DwordWriter = std::function<bool(reg::Hive hive, std::string_view keyPath,
                                       std::string_view valueName, std::uint32_t value)>;

// reg::RegWriteDword (registry_values.h) on `registry`, as a DwordWriter: a key is never
// created.
DwordWriter RegistryDwordWriter(reg::Registry registry);

// Sets KxActionUpdate to 1 through `write`; false when it could not be written.
bool RaiseActionUpdate(const DwordWriter& write);

}  // namespace cvd::alerts
