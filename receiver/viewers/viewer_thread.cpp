#include "receiver/viewers/viewer_thread.h"

#include <algorithm>
#include <chrono>

#include "receiver/core/trap_datagram.h"
#include "receiver/viewers/registration_listener.h"

namespace cvd::receiver {

namespace {

constexpr auto kQueuePoll = std::chrono::milliseconds(30);

// Datagrams that reach the forwarding port are not used: drop what arrived.
void DiscardDatagrams(snmp::SnmpSession& session) {
  snmp::SnmpDatagram ignored;
  while (session.ReceiveDatagram(ignored, 0) > 0) {
  }
}

}  // namespace

void ForwardToViewers(snmp::SnmpSession& session, std::uint16_t localPort, const ActionItem& item,
                      const std::vector<ViewerSlot>& slots, const ReceiverLog& log,
                      DropReport& failedSends) {
  if (slots.empty()) return;
  std::vector<std::uint8_t> message;
  try {
    message = MarkForwarded(item.pdu.EncodePdu());
  } catch (...) {
    log.write(LogWhen::Warning, kTagEvtView, 200, "Could not encode a trap for the viewers.\n");
    return;
  }
  // A trap that cannot carry the mark (a generic-trap number below -2^23) goes to no viewer:
  // a receiver registered as one would store it as an agent's trap and send it back.
  if (!IsForwardedTrap(message)) {
    if (failedSends.add(slots.size())) {
      log.write(LogWhen::Warning, kTagEvtView, 205,
                StringPrintf("A trap with the generic number %d cannot carry the mark of a "
                             "forwarded trap: not sent to the viewers.\n",
                             item.pdu.errorStatus));
    }
    return;
  }
  for (const ViewerSlot& slot : slots) {
    bool sent = false;
    try {
      snmp::SnmpIpAddress address;
      snmp::ParseIpv4Text(slot.address, address);
      sent = session.SendBytes(localPort, address, static_cast<std::uint16_t>(slot.port), message);
    } catch (...) {
      sent = false;
    }
    // A viewer that cannot be reached would cost a line per trap: the failures are counted,
    // and the slot is named at the rate of the count.
    if (!sent && failedSends.add()) {
      log.write(LogWhen::Always, kTagEvtView, 210,
                StringPrintf("gUdp.send() error while txfering to %s\n", slot.address.c_str()));
    }
  }
}

bool ViewerThread::putItem(std::unique_ptr<ActionItem>& item) {
  if (!queue_.accepting()) return false;
  // Bounded like the action queue, so that a storm the viewers cannot take costs bounded
  // memory: beyond the bound the database action thread frees the item.
  if (queue_.size() >= kActionQueueBound) {
    dropped_.add();
    return false;
  }
  return queue_.put(item);
}

std::vector<ViewerSlot> ViewerThread::viewers() const {
  std::lock_guard lock(tableMutex_);
  return table_ ? table_->active() : std::vector<ViewerSlot>{};
}

bool ViewerThread::wanted(const ActionItem& item) const {
  // With the trap side off, only events (agent events and syslog messages) go out.
  return config_.kxw != 0 || item.kind == kItemWinEvent;
}

int ViewerThread::run() {
  snmp::SnmpSession udp;
  std::uint16_t localPort = 0;
  try {
    localPort = udp.OpenPort(0, true);
    if (localPort != 0) udp.StartReceiveThread();
  } catch (...) {
    localPort = 0;
  }
  if (localPort == 0) {
    log_.write(LogWhen::Always, kTagEvtView, 300, "No port for forwarding traps to viewers.\n");
    return kStatusPortUnavailable;
  }
  ViewerAccess access(config_.viewerAllow, isLocal_);
  for (const std::string& entry : access.rejected()) {
    log_.write(LogWhen::Always, kTagEvtView, 305,
               StringPrintf("viewer_allow: %s is not an IPv4 address; ignored.\n", entry.c_str()));
  }
  const std::uint16_t listenerPort = listenerPort_ != 0 ? listenerPort_ : ListenerPort(config_);
  const std::vector<int> ownPorts = {config_.trapsPort, SyslogPort(config_), listenerPort,
                                     localPort};
  {
    std::lock_guard lock(tableMutex_);
    table_ = std::make_unique<ViewerTable>(access, ownPorts);
  }
  RegistrationListener listener(log_, clock_, *table_, access, listenerPort);
  // Bound before the thread says it runs, so that a viewer (or a test) that waits for that
  // is answered; without the port the thread goes on, only without registrations.
  listener.open();
  if (!listener.start()) return kStatusUnavailable;
  forwardingPort_.store(localPort);
  log_.write(LogWhen::Always, kTagEvtView, 310, "Started Remote Viewer Thread...\n");
  queue_.setAccepting(true);
  while (running()) {
    std::unique_ptr<ActionItem> item = queue_.take(kQueuePoll);
    DiscardDatagrams(udp);
    if (item && wanted(*item))
      ForwardToViewers(udp, localPort, *item, table_->active(), log_, failedSends_);
  }
  queue_.setAccepting(false);
  std::vector<std::unique_ptr<ActionItem>> left;
  queue_.takeWaiting(left, SIZE_MAX);
  droppedAtStop_.add(static_cast<std::uint64_t>(std::count_if(
      left.begin(), left.end(), [this](const auto& item) { return wanted(*item); })));
  listener.stopAndJoin();
  {
    std::lock_guard lock(tableMutex_);
    table_.reset();
  }
  forwardingPort_.store(0);
  return kStatusSuccess;
}

}  // namespace cvd::receiver
