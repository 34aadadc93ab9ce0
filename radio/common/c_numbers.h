// Numbers from settings and SNMP value texts, read the way the C library's atoi and atof read
// them: leading white space, a sign, then digits up to the first other character; text that
// does not start with a number is 0. Unlike atoi, a value beyond the int range is clamped
// instead of being undefined.
#pragma once

#include <string_view>

namespace cvd::radio {

int AtoiText(std::string_view text);
double AtofText(std::string_view text);

}  // namespace cvd::radio
