// The table of registered remote viewers: ten slots, filled by the registration listener and
// read by the viewer thread. Slots never expire; a viewer stays until it disconnects or the
// receiver stops.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "receiver/viewers/viewer_access.h"
#include "snmp/snmp_ip_address.h"

namespace cvd::receiver {

inline constexpr int kViewerSlots = 10;
// The port a viewer gets when it names none: 33000 on this computer, 162 elsewhere.
inline constexpr int kLocalViewerPort = 33000;
inline constexpr int kRemoteViewerPort = 162;

struct ViewerSlot {
  std::string address;  // dotted
  int port = 0;
  std::int64_t registeredAt = 0;  // seconds since 1970 of the registration or its renewal
  bool active = false;
};

class ViewerTable {
 public:
  // `ownPorts`: the ports this receiver listens on (traps, syslog, registrations, the
  // forwarding port), none of which a viewer on this computer may be given.
  ViewerTable(ViewerAccess access, std::vector<int> ownPorts)
      : access_(std::move(access)), ownPorts_(std::move(ownPorts)) {}

  // QwvwAddViewer: true when the sender is (or already was) registered with the port (0: the
  // default port). False when the sender is not allowed, asks for one of this receiver's own
  // ports from this computer, or all ten slots are taken.
  bool add(const snmp::SnmpIpAddress& sender, int port, std::int64_t now);
  // QwvwRemoveViewer: frees the first slot of the sender with the port (0: either default).
  void remove(const snmp::SnmpIpAddress& sender, int port);
  // QwvwFindViewer: true when the sender holds a slot with the port (0: any), renewing it.
  bool find(const snmp::SnmpIpAddress& sender, int port, std::int64_t now);

  void clear();
  // The active slots, first to tenth.
  std::vector<ViewerSlot> active() const;

 private:
  bool findLocked(const std::string& sender, int port, std::int64_t now);

  const ViewerAccess access_;
  const std::vector<int> ownPorts_;
  mutable std::mutex mutex_;
  std::array<ViewerSlot, kViewerSlots> slots_{};
};

}  // namespace cvd::receiver
