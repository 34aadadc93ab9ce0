#include "platform/registry/registry_values.h"

#include <cstdio>

namespace cvd::console {

namespace {

// All key-specific rights and read control, as the console has always opened keys to read.
constexpr std::uint32_t kReadAccess = 0x2003F;

}  // namespace

std::optional<std::int32_t> HexToLong(std::string_view hex) {
  std::int64_t sum = 0;
  for (char c : hex) {
    int digit;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    else
      return std::nullopt;
    sum = sum * 16 + digit;
    if (sum > INT32_MAX) return std::nullopt;
  }
  return static_cast<std::int32_t>(sum);
}

bool RegReadValue(const reg::Registry& registry, reg::Hive root, std::string_view subkey,
                  std::string_view valueName, std::string& value) {
  value.clear();
  reg::Key key;
  if (registry.openKey(root, subkey, kReadAccess, key) != win32::kErrorSuccess) return false;
  reg::Value stored;
  if (key.query(valueName, stored, kRegistryReadLimit) != win32::kErrorSuccess) return false;
  switch (stored.type) {
    case reg::ValueType::String:
      value = stored.text().value_or("");
      return true;
    case reg::ValueType::Dword: {
      auto number = stored.dword();
      if (!number) return false;
      char hex[9];
      std::snprintf(hex, sizeof hex, "%08X", static_cast<unsigned>(*number));
      auto decimal = HexToLong(hex);
      if (!decimal) return false;
      value = std::to_string(*decimal);
      return true;
    }
    default:
      return true;
  }
}

bool RegWriteDword(const reg::Registry& registry, reg::Hive root, std::string_view subkey,
                   std::string_view valueName, std::uint32_t value) {
  reg::Key key;
  if (registry.openKey(root, subkey, reg::access::kSetValue, key) != win32::kErrorSuccess)
    return false;
  return key.set(valueName, reg::Value::Dword(value)) == win32::kErrorSuccess;
}

}  // namespace cvd::console
