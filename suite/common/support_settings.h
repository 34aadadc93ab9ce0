// The support centre's settings: the maker's support mail address, which receives the
// reports, and the suite's support web site. Both are values of the support tool's key, so a
// site can point them at its own help desk.
#pragma once

#include <string>

#include "platform/registry/registry.h"

namespace cvd::suite {

inline constexpr const char* kSupportKey = "SOFTWARE\\Halcyra\\CorvidaSupport";
inline constexpr const char* kSupportMailValue = "SupportMailAddress";
inline constexpr const char* kDefaultSupportMail = "support@halcyra.com";

// The support mail address (kDefaultSupportMail when none is stored).
std::string SupportMailAddress(const reg::Registry& registry);

}  // namespace cvd::suite
