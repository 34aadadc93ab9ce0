// The receive thread of a session: waits on every session socket and on the session's wake-up
// eventfd, hands replies to their requests and queues everything else.
#include <poll.h>

#include <array>
#include <cerrno>
#include <memory>
#include <vector>

#include "snmp_session.h"

namespace cvd::snmp {

void SnmpSession::ReceiveLoop() {
  // The sockets are fixed once the thread runs, so the poll set is built once.
  std::vector<pollfd> watched;
  std::vector<const UdpSocket*> owners;
  for (const auto& [port, socket] : sockets_) {
    watched.push_back({socket.fd(), POLLIN, 0});
    owners.push_back(&socket);
  }
  watched.push_back({wakeFd_, POLLIN, 0});

  while (!stopping_) {
    if (poll(watched.data(), watched.size(), -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (watched.back().revents != 0 || stopping_) break;
    for (std::size_t i = 0; i < owners.size(); ++i) {
      // A pending socket error is read (and so cleared) like a datagram, never left to spin.
      if ((watched[i].revents & (POLLIN | POLLERR)) == 0) continue;
      try {
        HandleDatagram(*owners[i]);
      } catch (...) {
        // One bad datagram never ends the thread.
      }
    }
  }
}

void SnmpSession::HandleDatagram(const UdpSocket& socket) {
  std::array<std::uint8_t, kMaxDatagramSize> buffer;
  auto received = socket.ReceiveFrom(buffer);
  if (!received) return;

  if (requestPort_ != 0 && socket.port() == requestPort_) {
    auto reply = std::make_unique<SnmpPdu>();
    try {
      reply->DecodeMessage(buffer.data(), received->length);
    } catch (...) {
      reply->SetStatus(kPduStatusUndecodable);
    }
    pending_.Deliver(std::move(reply), received->source);
    return;
  }
  if (received->length == 0) return;
  SnmpDatagram datagram;
  datagram.sourceAddress = received->source;
  datagram.sourcePort = received->sourcePort;
  datagram.localPort = socket.port();
  datagram.data.assign(buffer.begin(), buffer.begin() + received->length);
  datagram.length = static_cast<std::int32_t>(received->length);
  queue_.Push(std::move(datagram));
}

}  // namespace cvd::snmp
