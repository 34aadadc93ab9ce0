/*
 * Serves viewer registrations on one thread: run() receives a datagram, handle() parses it, checks
 * the sender, changes the viewer table and answers from the listening port. Requests are taken one
 * after another, so whatever handle() waits for holds up the next sender. The table is shared with
 * the viewer thread and does its own locking. Nothing is received until open() succeeds; run()
 * calls it when no earlier call did.
 */
#include "receiver/viewers/registration_listener.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>

#include <cstring>
#include <string_view>

#include "platform/eventlog/event_log.h"
#include "receiver/core/receiver.h"
#include "receiver/core/socket_drops.h"
#include "receiver/viewers/viewer_request.h"

namespace cvd::receiver {

namespace {

// The pause after an accepted registration before its event-log entry is written.
constexpr int kRegisteredPauseSeconds = 5;

}  // namespace

std::uint16_t ListenerPort(const QwrxConfig& config) {
  return config.qww != 0 ? kEventSideListenerPort : kTrapSideListenerPort;
}

// NI_NAMEREQD makes a lookup without a name fail instead of returning digits, so the dotted form
// comes from one place, ToText().
std::string ViewerHostName(const snmp::SnmpIpAddress& address) {
  sockaddr_in socket{};
  socket.sin_family = AF_INET;
  std::memcpy(&socket.sin_addr, address.octets.data(), 4);
  char name[NI_MAXHOST] = {};
  if (getnameinfo(reinterpret_cast<const sockaddr*>(&socket), sizeof socket, name, sizeof name,
                  nullptr, 0, NI_NAMEREQD) == 0) {
    return name;
  }
  return address.ToText();
}

bool RegistrationListener::open() {
  try {
    if (session_.OpenPort(port_, false) == 0) return false;
    session_.StartReceiveThread();
  } catch (...) {
    return false;
  }
  // Set only once the port is open, because the source asks the session for that port's socket.
  kernelDrops_.setSource([this] { return KernelDrops(session_.SocketFd(port_)); });
  opened_ = true;
  return true;
}

int RegistrationListener::run() {
  if (!opened_ && !open()) return kStatusUnavailable;
  while (running()) {
    snmp::SnmpDatagram request;
    try {
      // A failed or aborted receive just goes back to the loop test; wake() counts on this to end
      // the thread.
      if (session_.ReceiveDatagram(request, -1) <= 0) continue;
    } catch (...) {
      continue;
    }
    handle(request);
  }
  return kStatusSuccess;
}

void RegistrationListener::reply(const snmp::SnmpDatagram& request, const char* text) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text);
  try {
    session_.SendBytes(port_, request.sourceAddress, request.sourcePort,
                       std::span(bytes, std::strlen(text) + 1));
  } catch (...) {
    // A reply that cannot go out is the viewer's loss only.
  }
}

void RegistrationListener::handle(const snmp::SnmpDatagram& request) {
  std::string_view text(reinterpret_cast<const char*>(request.data.data()),
                        static_cast<std::size_t>(request.length));
  int port = 0;
  const int kind = ParseViewerRequest(text, port);
  // Unknown text is dropped before the access check: no reply, no count.
  if (kind == kRequestOther) return;
  // add() checks access too, but remove() does not, so this test also covers Disconnect.
  if (!access_.allowed(request.sourceAddress)) {
    refused_.add();
    reply(request, kReplyDenied);
    return;
  }
  const std::string sender = request.sourceAddress.ToText();
  if (kind == kRequestConnect) {
    if (!table_.add(request.sourceAddress, port, clock_.now())) {
      reply(request, kReplyDenied);
      log_.write(LogWhen::Info, kTagEvtView, 120,
                 StringPrintf("Rejected View Connection from %s\n", sender.c_str()));
      return;
    }
    reply(request, kReplyRegistered);
    log_.write(LogWhen::Info, kTagEvtView, 110,
               StringPrintf("Accepted View Connection from %s\n", sender.c_str()));
    // The reply is already out, so the viewer does not wait for the pause or the name lookup.
    clock_.sleep(kRegisteredPauseSeconds);
    ReportReceiverEvent(eventlog::kInformation, kEventViewerRegistered,
                        ViewerHostName(request.sourceAddress));
    return;
  }
  if (kind == kRequestDisconnect) {
    table_.remove(request.sourceAddress, port);
    // Sent even when remove() found no matching slot.
    reply(request, kReplyDisconnected);
    log_.write(LogWhen::Info, kTagEvtView, 130,
               StringPrintf("Closed View Connection from %s\n", sender.c_str()));
    ReportReceiverEvent(eventlog::kInformation, kEventViewerClosed,
                        ViewerHostName(request.sourceAddress));
  }
}

}  // namespace cvd::receiver
