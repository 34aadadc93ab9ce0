// The receive thread of a session: waits on every session socket and on the session's wake-up
// eventfd, hands replies to their requests and queues everything else.
#include <poll.h>

#include <cerrno>
#include <memory>
#include <vector>

#include "snmp/snmp_exceptions.h"
#include "snmp/snmp_session.h"

namespace cvd::snmp {

namespace {
// A ready socket gives up to this many datagrams per receive call, and what was taken goes to
// the queue in one piece: under a storm the thread pays for one poll, one system call and one
// queue lock per batch instead of per datagram, so the socket buffer empties as fast as a
// sender can fill it.
constexpr std::size_t kBatch = 64;
}  // namespace

void SnmpSession::ReceiveLoop() {
  // The sockets are fixed once the thread runs, so the poll set is built once.
  std::vector<pollfd> watched;
  std::vector<const UdpSocket*> owners;
  for (const auto& [port, socket] : sockets_) {
    watched.push_back({socket.fd(), POLLIN, 0});
    owners.push_back(&socket);
  }
  watched.push_back({wakeFd_, POLLIN, 0});
  UdpSocket::Batch batch(kBatch);
  std::vector<SnmpDatagram> received;
  received.reserve(kBatch);
  std::vector<std::vector<std::uint8_t>> buffers;  // handed back by the owner, used first
  buffers.reserve(kBatch);

  while (!stopping_) {
    if (poll(watched.data(), watched.size(), -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (watched.back().revents != 0 || stopping_) break;
    for (std::size_t i = 0; i < owners.size(); ++i) {
      // A pending socket error is read (and so cleared) like a datagram, never left to spin.
      if ((watched[i].revents & (POLLIN | POLLERR)) == 0) continue;
      std::size_t taken = owners[i]->ReceiveMany(batch);
      if (buffers.size() < taken) queue_.TakeBuffers(buffers, kBatch - buffers.size());
      for (std::size_t slot = 0; slot < taken; ++slot) {
        try {
          HandleDatagram(*owners[i], batch.received(slot), batch.bytes(slot), received, buffers);
        } catch (...) {
          // One bad datagram never ends the thread.
        }
      }
      queue_.PushAll(received);
    }
  }
}

void SnmpSession::RefuseNewDatagrams() {
  for (const auto& [port, socket] : sockets_) socket.RefuseNew();
}

std::size_t SnmpSession::TakeWaiting(std::deque<SnmpDatagram>& datagrams) {
  if (thread_.joinable()) throw SnmpExceptions::kWrongState;
  UdpSocket::Batch batch(kBatch);
  std::vector<SnmpDatagram> received;
  std::vector<std::vector<std::uint8_t>> buffers;
  std::size_t taken = 0;
  for (const auto& [port, socket] : sockets_) {
    const std::size_t got = socket.ReceiveMany(batch);
    for (std::size_t slot = 0; slot < got; ++slot) {
      try {
        HandleDatagram(socket, batch.received(slot), batch.bytes(slot), received, buffers);
      } catch (...) {
        // As on the thread: one bad datagram ends nothing.
      }
    }
    taken += got;
  }
  for (SnmpDatagram& datagram : received) datagrams.push_back(std::move(datagram));
  return taken;
}

void SnmpSession::HandleDatagram(const UdpSocket& socket, const UdpSocket::Received& taken,
                                 std::span<const std::uint8_t> bytes,
                                 std::vector<SnmpDatagram>& received,
                                 std::vector<std::vector<std::uint8_t>>& buffers) {
  if (taken.tooLong) return;
  if (requestPort_ != 0 && socket.port() == requestPort_) {
    auto reply = std::make_unique<SnmpPdu>();
    try {
      reply->DecodeMessage(bytes.data(), bytes.size());
    } catch (...) {
      reply->SetStatus(kPduStatusUndecodable);
    }
    pending_.Deliver(std::move(reply), taken.source);
    return;
  }
  if (bytes.empty()) {
    emptyDatagrams_.fetch_add(1, std::memory_order_release);
    return;
  }
  SnmpDatagram& datagram = received.emplace_back();
  datagram.sourceAddress = taken.source;
  datagram.sourcePort = taken.sourcePort;
  datagram.localPort = socket.port();
  if (!buffers.empty()) {
    datagram.data = std::move(buffers.back());
    buffers.pop_back();
  }
  datagram.data.assign(bytes.begin(), bytes.end());
  datagram.length = static_cast<std::int32_t>(bytes.size());
}

}  // namespace cvd::snmp
