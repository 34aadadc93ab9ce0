#include "suite/common/support_settings.h"

#include "suite/support/system_facts.h"

namespace cvd::support {

std::string SupportMailAddress(const reg::Registry& registry) {
  std::string address = ReadMachineValue(registry, kSupportKey, kSupportMailValue);
  return address.empty() ? kDefaultSupportMail : address;
}

}  // namespace cvd::support
