/*
 * Turns one registry value into text, and writes one DWORD. RegReadValue opens the key itself and
 * passes a DWORD through eight hexadecimal digits and HexToLong, which sets its upper limit.
 * ReadMachineValue opens a key and leaves the reading to readRegistryValue, which casts a DWORD to
 * a signed number instead, so the two ways differ from 0x80000000 upwards.
 */
#include "platform/registry/registry_values.h"

#include <cstdio>

namespace cvd::reg {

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
    // "1F" gives 0 * 16 + 1 = 1, then 1 * 16 + 15 = 31.
    sum = sum * 16 + digit;
    // Checked after each digit, so the 64-bit sum cannot overflow however long the text is.
    if (sum > INT32_MAX) return std::nullopt;
  }
  return static_cast<std::int32_t>(sum);
}

bool RegReadValue(const Registry& registry, Hive root, std::string_view subkey,
                  std::string_view valueName, std::string& value) {
  value.clear();
  Key key;
  if (registry.openKey(root, subkey, kReadAccess, key) != win32::kErrorSuccess) return false;
  Value stored;
  if (key.query(valueName, stored, kRegistryReadLimit) != win32::kErrorSuccess) return false;
  switch (stored.type) {
    case ValueType::String:
      value = stored.text().value_or("");
      return true;
    case ValueType::Dword: {
      auto number = stored.dword();
      if (!number) return false;
      // Eight digits and the NUL: 255 becomes "000000FF", while 0x80000000 becomes "80000000",
      // which HexToLong refuses.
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

bool RegWriteDword(const Registry& registry, Hive root, std::string_view subkey,
                   std::string_view valueName, std::uint32_t value) {
  Key key;
  if (registry.openKey(root, subkey, access::kSetValue, key) != win32::kErrorSuccess) return false;
  return key.set(valueName, Value::Dword(value)) == win32::kErrorSuccess;
}

void readRegistryValue(const Key& key, std::string_view valueName, std::string& result) {
  Value value;
  if (key.query(valueName, value) != 0) {
    result.clear();
    return;
  }
  if (value.type == ValueType::String) {
    result = value.text().value_or("");
  } else if (value.type == ValueType::Dword) {
    auto number = value.dword();
    // 0xFFFFFFFF also reads as "-1", the text given for a DWORD without a number.
    result = number ? std::to_string(static_cast<std::int32_t>(*number)) : "-1";
  }
}

std::string ReadMachineValue(const Registry& registry, std::string_view keyPath,
                             std::string_view valueName) {
  Key key;
  std::string result;
  if (registry.openKey(Hive::LocalMachine, keyPath, access::kQueryValue, key) != 0) return result;
  readRegistryValue(key, valueName, result);
  return result;
}

}  // namespace cvd::reg
