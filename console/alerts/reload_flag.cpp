/*
 * Writes a single registry value into a key that already exists, either directly in a given store
 * or through a callable that carries its own store, so the alert list can raise the reload flag
 * through whichever writer it was given.
 */
#include "reload_flag.h"

namespace cvd::alerts {

bool RegWriteDword(const reg::Registry& registry, reg::Hive hive, std::string_view keyPath,
                   std::string_view valueName, std::uint32_t value) {
  reg::Key key;
  if (registry.openKey(hive, keyPath, reg::access::kSetValue, key) != win32::kErrorSuccess) {
    return false;
  }
  return key.set(valueName, reg::Value::Dword(value)) == win32::kErrorSuccess;
}

DwordWriter RegistryDwordWriter(reg::Registry registry) {
  return [registry = std::move(registry)](reg::Hive hive, std::string_view keyPath,
                                          std::string_view valueName, std::uint32_t value) {
    return RegWriteDword(registry, hive, keyPath, valueName, value);
  };
}

bool RaiseActionUpdate(const DwordWriter& write) {
  return write(reg::Hive::LocalMachine, kManagerKey, kActionUpdateValue, 1);
}

}  // namespace cvd::alerts
