// An IPv4 address as SNMP carries it: 4 octets in network order.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace cvd::snmp {

struct SnmpIpAddress {
  std::array<std::uint8_t, 4> octets{};  // first octet first

  // "%d.%d.%d.%d"
  std::string ToText() const;

  // The octet at a position 0..3; code 1 otherwise.
  std::uint8_t& Octet(int position);
  std::uint8_t Octet(int position) const;

  // Adds n to the address taken as a 32-bit number in host order (wrapping).
  void Add(std::int32_t n);

  bool operator==(const SnmpIpAddress&) const = default;
};

// Exactly four decimal numbers 0..255, each with at least one digit, separated by single dots
// and nothing after the fourth. Anything else throws code 1 and leaves address unchanged.
void ParseIpv4Text(std::string_view text, SnmpIpAddress& address);

}  // namespace cvd::snmp
