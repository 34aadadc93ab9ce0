#include "libs/inventory/subnet.h"

#include <arpa/inet.h>

#include <charconv>
#include <optional>
#include <vector>

#include "platform/netbrowse/names.h"

namespace cvd::inventory {
namespace {

// The octet values of one to four dotted decimal octets.
std::optional<std::vector<unsigned>> SubnetOctets(std::string_view text) {
  std::vector<unsigned> octets;
  while (true) {
    unsigned value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    std::size_t digits = std::size_t(end - text.data());
    // With four octets already stored a fifth is refused, as in "1.2.3.4.5". A trailing dot leaves
    // no digits and fails here too.
    if (error != std::errc() || digits == 0 || digits > 3 || value > 255 || octets.size() == 4)
      return std::nullopt;
    octets.push_back(value);
    text.remove_prefix(digits);
    if (text.empty()) return octets;
    if (text.front() != '.') return std::nullopt;
    text.remove_prefix(1);
  }
}

}  // namespace

bool BelongsToSubnet(std::string_view ip, std::string_view subnet) {
  std::optional<std::vector<unsigned>> network = SubnetOctets(subnet);
  std::optional<in_addr> address = netbrowse::ParseDotted(ip);
  if (!network || !address) return false;
  std::size_t kept = network->size();
  while (kept > 0 && (*network)[kept - 1] == 0) --kept;
  if (kept == 0 || kept == network->size()) return false;
  std::uint32_t host = ntohl(address->s_addr);
  // The shift is 24, 16, 8 for i = 0, 1, 2, so octet 0 is the top byte; this needs the host byte
  // order made by ntohl.
  for (std::size_t i = 0; i < kept; ++i)
    if (((host >> (24 - 8 * i)) & 0xFF) != (*network)[i]) return false;
  return true;
}

}  // namespace cvd::inventory
