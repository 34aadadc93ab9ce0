/*
 * Reads the address from the registry on each call, so a changed value counts from the next call
 * on.
 */
#include "suite/common/support_settings.h"

#include "platform/registry/registry_values.h"

namespace cvd::suite {

std::string SupportMailAddress(const reg::Registry& registry) {
  std::string address = reg::ReadMachineValue(registry, kSupportKey, kSupportMailValue);
  return address.empty() ? kDefaultSupportMail : address;
}

}  // namespace cvd::suite
