/*
 * Converts IPv4 addresses between dotted text and four octets, and steps them as 32-bit numbers.
 * Parsing works on a local copy that replaces the caller's address once the whole text has passed.
 */
#include "snmp/snmp_ip_address.h"

#include "snmp/decimal_text.h"
#include "snmp/snmp_exceptions.h"

namespace cvd::snmp {

std::string SnmpIpAddress::ToText() const {
  // Written by hand: every received trap is named by its address, and a formatted print
  // costs more than the rest of making its record.
  char text[16];
  char* out = text;
  for (std::size_t i = 0; i < 4; ++i) {
    if (i > 0) *out++ = '.';
    const unsigned octet = octets[i];
    if (octet >= 100) *out++ = static_cast<char>('0' + octet / 100);
    // The tens digit hangs on the whole octet, so 105 keeps its middle zero: 105 / 10 % 10 is 0.
    if (octet >= 10) *out++ = static_cast<char>('0' + octet / 10 % 10);
    *out++ = static_cast<char>('0' + octet % 10);
  }
  return std::string(text, out);
}

std::uint8_t& SnmpIpAddress::Octet(int position) {
  if (position < 0 || position > 3) throw SnmpExceptions::kBadArgument;
  return octets[static_cast<std::size_t>(position)];
}

std::uint8_t SnmpIpAddress::Octet(int position) const {
  return const_cast<SnmpIpAddress*>(this)->Octet(position);
}

void SnmpIpAddress::Add(std::int32_t n) {
  std::uint32_t v = (std::uint32_t{octets[0]} << 24) | (std::uint32_t{octets[1]} << 16) |
                    (std::uint32_t{octets[2]} << 8) | octets[3];
  v += static_cast<std::uint32_t>(n);
  octets = {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16),
            static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
}

void ParseIpv4Text(std::string_view text, SnmpIpAddress& address) {
  const char* p = text.data();
  const char* end = p + text.size();
  SnmpIpAddress parsed;
  for (int i = 0; i < 4; ++i) {
    if (i > 0) {
      if (p == end || *p != '.') throw SnmpExceptions::kBadArgument;
      ++p;
    }
    std::uint32_t n = 0;
    if (!detail::ReadDecimal(p, end, n) || n > 255) throw SnmpExceptions::kBadArgument;
    parsed.octets[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(n);
  }
  if (p != end) throw SnmpExceptions::kBadArgument;
  address = parsed;
}

}  // namespace cvd::snmp
