/*
 * Opens the UDP sockets of a session, sends requests and waits for their replies, and passes other
 * received datagrams to the caller. Ports must be opened first, then the receive thread started,
 * and only then can anything be sent or received. A request is registered in the pending map under
 * a fresh id, transmitted from the request socket and repeated until its answer arrives or the
 * attempts run out. The receive thread delivers replies to that map and puts datagrams from the
 * other ports on the queue that the Receive methods read.
 */
#include "snmp/snmp_session.h"

#include <netdb.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <utility>

#include "snmp/snmp_exceptions.h"

namespace cvd::snmp {

namespace {

using Clock = std::chrono::steady_clock;

PendingRequestMap::Deadline DeadlineAfter(std::int32_t timeoutMs) {
  // A negative timeout means no deadline at all.
  if (timeoutMs < 0) return std::nullopt;
  return Clock::now() + std::chrono::milliseconds(timeoutMs);
}

}  // namespace

SnmpSession::SnmpSession(std::size_t queueBound) : queue_(queueBound) {
  wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wakeFd_ < 0) throw SnmpExceptions::kCreateFailed;
}

SnmpSession::~SnmpSession() {
  StopReceiving();
  // The receive thread polls this descriptor, so it may be closed only after StopReceiving has
  // joined the thread.
  close(wakeFd_);
  // The sockets close with the map, after the thread that reads them has ended.
}

void SnmpSession::StopReceiving() {
  // The flag is set before the wake-up, so a thread woken from poll already sees it.
  stopping_ = true;
  std::uint64_t one = 1;
  [[maybe_unused]] ssize_t written = write(wakeFd_, &one, sizeof one);
  // Not joinable when the thread never ran or was joined before, which lets the destructor repeat
  // an earlier stop.
  if (thread_.joinable()) thread_.join();
}

std::uint16_t SnmpSession::OpenSessionPort(std::uint16_t port, std::int32_t timeoutMs,
                                           std::int32_t retries) {
  if (threadStarted_) throw SnmpExceptions::kWrongState;
  // Cleared before binding, so that after a failed bind RequireRequestSocket refuses requests even
  // though requestPort_ may still hold an earlier port.
  requestSocket_ = nullptr;
  bool search = port == 0;
  auto socket =
      UdpSocket::Bind(bindAddress_, search ? kFirstSessionPort : port, search, receiveBufferSize_);
  if (!socket) throw kSessionPortUnavailable;
  retries_ = retries;
  timeoutMs_ = timeoutMs;
  // Read back from the socket, since a search may end on a later port than the one it began with.
  requestPort_ = socket->port();
  auto [entry, added] = sockets_.insert_or_assign(requestPort_, std::move(*socket));
  // This points into the map entry, so the entry has to stay in place while requests are sent.
  requestSocket_ = &entry->second;
  return requestPort_;
}

std::uint16_t SnmpSession::OpenPort(std::uint16_t port, bool search) {
  if (threadStarted_) throw SnmpExceptions::kWrongState;
  if (port == 0) {
    if (!search) throw SnmpExceptions::kBadArgument;
    port = kFirstExtraPort;
  }
  // ReceiveLoop's handler treats all traffic on the request port as replies, so an extra port must
  // not take its place in the map.
  if (port == requestPort_) throw SnmpExceptions::kBadArgument;
  auto socket = UdpSocket::Bind(bindAddress_, port, search, receiveBufferSize_);
  if (!socket) return 0;
  std::uint16_t bound = socket->port();
  sockets_.insert_or_assign(bound, std::move(*socket));
  return bound;
}

int SnmpSession::SocketFd(std::uint16_t localPort) const {
  auto found = sockets_.find(localPort);
  return found == sockets_.end() ? -1 : found->second.fd();
}

void SnmpSession::StartReceiveThread() {
  if (threadStarted_) throw SnmpExceptions::kWrongState;
  try {
    thread_ = std::thread(&SnmpSession::ReceiveLoop, this);
  } catch (const std::system_error&) {
    throw SnmpExceptions::kCreateFailed;
  }
  // StopReceiving leaves this set, so a stopped session can neither add ports nor start a second
  // thread.
  threadStarted_ = true;
}

SnmpIpAddress SnmpSession::LocalHostAddress() {
  char name[256] = {};
  // The last byte is held back from the call, so the zeroed buffer stays terminated even if a long
  // name is cut.
  if (gethostname(name, sizeof name - 1) != 0) throw SnmpExceptions::kSocketsUnavailable;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(name, nullptr, &hints, &found) != 0 || found == nullptr) {
    throw SnmpExceptions::kSocketsUnavailable;
  }
  SnmpIpAddress address;
  const auto* ipv4 = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
  // s_addr is already in network order, so a plain copy puts the first octet first.
  std::memcpy(address.octets.data(), &ipv4->sin_addr.s_addr, 4);
  freeaddrinfo(found);
  return address;
}

bool SnmpSession::SendBytes(std::uint16_t localPort, const SnmpIpAddress& address,
                            std::uint16_t port, std::span<const std::uint8_t> bytes) {
  if (!threadStarted_) throw SnmpExceptions::kNotStarted;
  auto socket = sockets_.find(localPort);
  if (bytes.empty() || socket == sockets_.end()) throw SnmpExceptions::kBadArgument;
  return socket->second.SendTo(address, port, bytes);
}

bool SnmpSession::send(std::uint16_t localPort, const SnmpIpAddress& address, std::uint16_t port,
                       const SnmpPdu& message) {
  // The temporary encoding lives until SendBytes returns, which keeps the span over it valid.
  return SendBytes(localPort, address, port, message.EncodePdu());
}

void SnmpSession::RequireRequestSocket() const {
  if (requestPort_ == 0 || requestSocket_ == nullptr) throw SnmpExceptions::kWrongState;
  if (!threadStarted_) throw SnmpExceptions::kNotStarted;
}

std::unique_ptr<SnmpPdu> SnmpSession::SendRequest(SnmpPdu& message, const SnmpIpAddress& address,
                                                  std::uint16_t port) {
  RequireRequestSocket();
  // The id is part of the encoded bytes, so it must be taken before EncodePdu runs.
  message.TakeNewRequestId();
  const std::int32_t id = message.requestId;
  // Registered before the first transmission, so that even an immediate reply finds its request.
  pending_.Register(id, message.EncodePdu(), address, port);
  // retries_ counts all transmissions, the first included: with 3 and a timeout of 1000 ms the
  // request goes out at most three times over about three seconds.
  for (std::int32_t attempt = 0; attempt < retries_; ++attempt) {
    if (!pending_.Transmit(*requestSocket_, id)) break;
    if (pending_.WaitAll(std::span(&id, 1), DeadlineAfter(timeoutMs_))) break;
  }
  return pending_.Unregister(id);
}

std::vector<std::unique_ptr<SnmpPdu>> SnmpSession::SendRequests(
    std::span<SnmpPdu> messages, std::span<const SnmpIpAddress> addresses,
    std::span<const std::uint16_t> ports) {
  RequireRequestSocket();
  if (addresses.size() != messages.size() || ports.size() != messages.size()) {
    throw SnmpExceptions::kBadArgument;
  }
  std::vector<std::int32_t> ids;
  ids.reserve(messages.size());
  // Whatever happens, every registered request leaves the map again.
  struct Unregistration {
    PendingRequestMap& pending;
    std::vector<std::int32_t>& ids;
    ~Unregistration() {
      for (std::int32_t id : ids) pending.Unregister(id);
    }
  } registered{pending_, ids};

  for (std::size_t i = 0; i < messages.size(); ++i) {
    messages[i].TakeNewRequestId();
    std::vector<std::uint8_t> encoding = messages[i].EncodePdu();
    pending_.Register(messages[i].requestId, std::move(encoding), addresses[i], ports[i]);
    // An id joins the list only once registered, so the guard cleans up exactly the requests made
    // before a throw.
    ids.push_back(messages[i].requestId);
  }
  for (std::int32_t pass = 0; pass < retries_; ++pass) {
    for (std::int32_t id : ids) {
      // Later passes repeat just the requests still open; all of them share one deadline per pass.
      if (!pending_.Answered(id)) pending_.Transmit(*requestSocket_, id);
    }
    if (pending_.WaitAll(ids, DeadlineAfter(timeoutMs_))) break;
  }
  std::vector<std::unique_ptr<SnmpPdu>> replies;
  replies.reserve(ids.size());
  // Replies follow the order of ids, and so the order of messages.
  for (std::int32_t id : ids) replies.push_back(pending_.Unregister(id));
  // With the list empty, the guard has nothing left to unregister on return.
  ids.clear();
  return replies;
}

std::int32_t SnmpSession::ReceiveDatagram(SnmpDatagram& datagram, std::int32_t timeoutMs) {
  if (!threadStarted_) throw SnmpExceptions::kNotStarted;
  auto received = queue_.Wait(timeoutMs);
  if (!received) return 0;
  datagram = std::move(*received);
  return datagram.length;
}

std::size_t SnmpSession::ReceiveDatagrams(std::deque<SnmpDatagram>& datagrams, std::size_t most,
                                          std::int32_t timeoutMs) {
  if (!threadStarted_) throw SnmpExceptions::kNotStarted;
  return queue_.WaitAll(datagrams, most, timeoutMs);
}

bool SnmpSession::Receive(SnmpPdu& message, std::uint16_t& localPort, SnmpIpAddress& sourceAddress,
                          std::uint16_t& sourcePort, std::int32_t timeoutMs) {
  SnmpDatagram datagram;
  // Zero can only mean that nothing arrived in time, because HandleDatagram counts empty datagrams
  // instead of queueing them.
  if (ReceiveDatagram(datagram, timeoutMs) == 0) return false;
  localPort = datagram.localPort;
  sourceAddress = datagram.sourceAddress;
  sourcePort = datagram.sourcePort;
  // Decoding comes last, so when it throws, the caller still has the port and sender of the bad
  // datagram.
  message.DecodeMessage(datagram.data.data(), datagram.data.size());
  return true;
}

}  // namespace cvd::snmp
