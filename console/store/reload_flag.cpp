/*
 * Raises the receiver's reload flag through a writer passed in, so the target of the write can be
 * exchanged.
 */
#include "console/store/reload_flag.h"

#include "platform/registry/registry_values.h"

namespace cvd::alerts {

DwordWriter RegistryDwordWriter(reg::Registry registry) {
  // The closure keeps its own registry object, so it can be called after this function returns.
  return [registry = std::move(registry)](reg::Hive hive, std::string_view keyPath,
                                          std::string_view valueName, std::uint32_t value) {
    return reg::RegWriteDword(registry, hive, keyPath, valueName, value);
  };
}

bool RaiseActionUpdate(const DwordWriter& write) {
  return write(reg::Hive::LocalMachine, kManagerKey, kActionUpdateValue, 1);
}

}  // namespace cvd::alerts
