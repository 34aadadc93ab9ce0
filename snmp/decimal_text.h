// Reading unsigned decimal numbers out of dotted texts (OIDs and IPv4 addresses).
#pragma once

#include <cstdint>

namespace cvd::snmp::detail {

// Reads the decimal digits at p (not past end) as an unsigned 32-bit number and moves p past
// them. False when there is no digit or the number does not fit in 32 bits.
inline bool ReadDecimal(const char*& p, const char* end, std::uint32_t& value) {
  const char* first = p;
  std::uint64_t v = 0;
  while (p != end && static_cast<unsigned char>(*p - '0') < 10) {
    v = v * 10 + static_cast<std::uint64_t>(*p - '0');
    if (v > 0xFFFFFFFFu) return false;
    ++p;
  }
  value = static_cast<std::uint32_t>(v);
  return p != first;
}

}  // namespace cvd::snmp::detail
