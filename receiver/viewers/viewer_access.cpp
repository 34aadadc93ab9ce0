/*
 * Allows a sender that is this computer or is on the list the constructor parsed; the list is then
 * fixed, while the default local check reads the interfaces anew, so an address gained later
 * counts without a restart.
 */
#include "receiver/viewers/viewer_access.h"

#include <ifaddrs.h>
#include <netinet/in.h>

#include <algorithm>
#include <cstring>
#include <sstream>

namespace cvd::receiver {

bool IsThisComputer(const snmp::SnmpIpAddress& address) {
  if (address.octets[0] == 127) return true;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return false;
  bool found = false;
  for (ifaddrs* entry = list; entry != nullptr && !found; entry = entry->ifa_next) {
    // An interface without an address has a null ifa_addr.
    if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET) continue;
    const auto* ipv4 = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
    found = std::memcmp(&ipv4->sin_addr, address.octets.data(), 4) == 0;
  }
  freeifaddrs(list);
  return found;
}

ViewerAccess::ViewerAccess(const std::string& allowList, LocalCheck isLocal)
    : isLocal_(std::move(isLocal)) {
  std::istringstream entries(allowList);
  for (std::string entry; std::getline(entries, entry, ',');) {
    if (entry.empty()) continue;
    snmp::SnmpIpAddress address;
    try {
      snmp::ParseIpv4Text(entry, address);
      allowed_.push_back(address);
    } catch (...) {
      rejected_.push_back(entry);
    }
  }
}

bool ViewerAccess::allowed(const snmp::SnmpIpAddress& address) const {
  return isLocal_(address) ||
         std::find(allowed_.begin(), allowed_.end(), address) != allowed_.end();
}

}  // namespace cvd::receiver
