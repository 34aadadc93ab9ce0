// Subnet membership of the user groups and cvdCheckIfBelongsToSubnet.
#pragma once

#include <string_view>

namespace cvd::inventory {

// A subnet is written as dotted octets whose trailing zero octets are wildcards: "10.0.5.0"
// holds 10.0.5.x only, "10.0.0.0" holds 10.x. Octets compare whole, by value. A subnet with
// no trailing zero octet, or with nothing but zeros, holds nothing; so does any `ip` that is
// not a dotted IPv4 address.
bool BelongsToSubnet(std::string_view ip, std::string_view subnet);

}  // namespace cvd::inventory
