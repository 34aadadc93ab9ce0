/*
 * Keeps the registered viewers in a fixed array under one mutex, which the registration and viewer
 * threads share. add() takes the first inactive slot, remove() only clears the active flag, and
 * readers skip inactive slots, so a freed slot's old text is not seen. active() returns copies,
 * which lets the viewer thread send without holding the lock.
 */
#include "receiver/viewers/viewer_table.h"

#include <algorithm>

namespace cvd::receiver {

// The caller holds mutex_. Port 0 matches the sender's first active slot and leaves registeredAt
// alone; a match on a named port renews it.
bool ViewerTable::findLocked(const std::string& sender, int port, std::int64_t now) {
  for (ViewerSlot& slot : slots_) {
    if (!slot.active || slot.address != sender) continue;
    if (port == 0) return true;
    if (port == slot.port) {
      slot.registeredAt = now;
      return true;
    }
  }
  return false;
}

bool ViewerTable::find(const snmp::SnmpIpAddress& sender, int port, std::int64_t now) {
  std::lock_guard lock(mutex_);
  return findLocked(sender.ToText(), port, now);
}

bool ViewerTable::add(const snmp::SnmpIpAddress& sender, int port, std::int64_t now) {
  if (!access_.allowed(sender)) return false;
  const bool local = access_.isLocal(sender);
  const std::string address = sender.ToText();
  std::lock_guard lock(mutex_);
  // Comes before the default port is filled in: a viewer holding port 5000 that sends 0 keeps that
  // slot and takes no second one.
  if (findLocked(address, port, now)) return true;
  if (port == 0) port = local ? kLocalViewerPort : kRemoteViewerPort;
  // A viewer on this computer at one of our own ports would send every forwarded item back in,
  // and each would be forwarded again: a loop without end.
  if (local && std::find(ownPorts_.begin(), ownPorts_.end(), port) != ownPorts_.end()) return false;
  for (ViewerSlot& slot : slots_) {
    if (slot.active) continue;
    slot = ViewerSlot{address, port, now, true};
    return true;
  }
  return false;
}

void ViewerTable::remove(const snmp::SnmpIpAddress& sender, int port) {
  const std::string address = sender.ToText();
  std::lock_guard lock(mutex_);
  for (ViewerSlot& slot : slots_) {
    if (!slot.active || slot.address != address) continue;
    // Port 0 here means a default port only: a slot at 5000 stays.
    bool samePort = port == 0 ? slot.port == kLocalViewerPort || slot.port == kRemoteViewerPort
                              : slot.port == port;
    if (!samePort) continue;
    slot.active = false;
    return;
  }
}

void ViewerTable::clear() {
  std::lock_guard lock(mutex_);
  slots_.fill(ViewerSlot{});
}

std::vector<ViewerSlot> ViewerTable::active() const {
  std::lock_guard lock(mutex_);
  std::vector<ViewerSlot> slots;
  for (const ViewerSlot& slot : slots_) {
    if (slot.active) slots.push_back(slot);
  }
  return slots;
}

}  // namespace cvd::receiver
