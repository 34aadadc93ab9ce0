// Who may register as a remote viewer: this computer (any of its addresses, loopback
// included) and the addresses of the allow-list setting viewer_allow of trapsink.ini.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "snmp/snmp_ip_address.h"

namespace cvd::receiver {

// True when the address belongs to this computer: 127.0.0.0/8, or an address of one of its
// interfaces.
bool IsThisComputer(const snmp::SnmpIpAddress& address);

class ViewerAccess {
 public:
  using LocalCheck = std::function<bool(const snmp::SnmpIpAddress&)>;

  // `allowList`: dotted addresses separated by commas; entries that are no address are
  // reported in `rejected` and left out.
  explicit ViewerAccess(const std::string& allowList, LocalCheck isLocal = IsThisComputer);

  bool isLocal(const snmp::SnmpIpAddress& address) const { return isLocal_(address); }
  bool allowed(const snmp::SnmpIpAddress& address) const;
  const std::vector<std::string>& rejected() const { return rejected_; }

 private:
  std::vector<snmp::SnmpIpAddress> allowed_;
  std::vector<std::string> rejected_;
  LocalCheck isLocal_;
};

}  // namespace cvd::receiver
