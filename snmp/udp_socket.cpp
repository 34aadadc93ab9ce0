#include "snmp/udp_socket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <utility>

namespace cvd::snmp {

namespace {

// The last port tried is the first one plus this.
constexpr int kPortSearchSpan = 513;

// A session's receive buffer is a size in bytes of datagrams. Linux charges each queued
// datagram with its whole kernel buffer (about 830 bytes for an 80-byte trap, 1,280 for a
// 220-byte one) against SO_RCVBUF, so the size as given would hold only a fifth to a tenth
// of the traps it is meant to keep through a burst. The kernel is asked for this many times
// the size (and caps it at net.core.rmem_max).
constexpr int kKernelBufferFactor = 8;

sockaddr_in SocketAddress(const SnmpIpAddress& address, std::uint16_t port) {
  sockaddr_in result{};
  result.sin_family = AF_INET;
  std::memcpy(&result.sin_addr.s_addr, address.octets.data(), 4);
  result.sin_port = htons(port);
  return result;
}

}  // namespace

UdpSocket::~UdpSocket() {
  if (fd_ >= 0) close(fd_);
}

UdpSocket::UdpSocket(UdpSocket&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), port_(other.port_) {}

UdpSocket& UdpSocket::operator=(UdpSocket&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    port_ = other.port_;
  }
  return *this;
}

std::optional<UdpSocket> UdpSocket::Bind(const SnmpIpAddress& bindAddress, std::uint16_t port,
                                         bool search, int receiveBufferSize) {
  int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return std::nullopt;
  UdpSocket result(fd, 0);
  int kernelSize = receiveBufferSize > INT_MAX / kKernelBufferFactor
                       ? INT_MAX
                       : receiveBufferSize * kKernelBufferFactor;
  setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &kernelSize, sizeof kernelSize);

  int last = search ? port + kPortSearchSpan : port;
  bool bound = false;
  for (int candidate = port; candidate <= last && candidate <= 65535 && !bound; ++candidate) {
    sockaddr_in local = SocketAddress(bindAddress, static_cast<std::uint16_t>(candidate));
    bound = bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0;
  }
  if (!bound) return std::nullopt;

  sockaddr_in local{};
  socklen_t length = sizeof local;
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) != 0) return std::nullopt;
  result.port_ = ntohs(local.sin_port);
  return result;
}

bool UdpSocket::SendTo(const SnmpIpAddress& address, std::uint16_t port,
                       std::span<const std::uint8_t> bytes) const {
  sockaddr_in to = SocketAddress(address, port);
  ssize_t sent = sendto(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL,
                        reinterpret_cast<sockaddr*>(&to), sizeof to);
  return sent == static_cast<ssize_t>(bytes.size());
}

struct UdpSocket::Batch::Headers {
  std::vector<mmsghdr> messages;
  std::vector<iovec> vectors;
  std::vector<sockaddr_in> sources;
};

UdpSocket::Batch::Batch(std::size_t slots)
    : buffers_(std::make_unique_for_overwrite<std::uint8_t[]>(slots * kMaxDatagramSize)),
      received_(slots),
      headers_(std::make_unique<Headers>()) {
  headers_->messages.resize(slots);
  headers_->vectors.resize(slots);
  headers_->sources.resize(slots);
}

UdpSocket::Batch::~Batch() = default;

bool UdpSocket::RefuseNew() const {
  sockaddr_in self{};
  socklen_t length = sizeof(self);
  if (getsockname(fd_, reinterpret_cast<sockaddr*>(&self), &length) != 0) return false;
  // A socket bound to every address is connected through the loopback one; a connect leaves
  // the datagrams already queued in place.
  if (self.sin_addr.s_addr == htonl(INADDR_ANY)) self.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return connect(fd_, reinterpret_cast<const sockaddr*>(&self), sizeof(self)) == 0;
}

std::size_t UdpSocket::ReceiveMany(Batch& batch) const {
  auto& h = *batch.headers_;
  for (std::size_t i = 0; i < batch.slots(); ++i) {
    h.vectors[i] = {batch.buffers_.get() + i * kMaxDatagramSize, kMaxDatagramSize};
    h.messages[i] = {};
    h.messages[i].msg_hdr.msg_iov = &h.vectors[i];
    h.messages[i].msg_hdr.msg_iovlen = 1;
    h.messages[i].msg_hdr.msg_name = &h.sources[i];
    h.messages[i].msg_hdr.msg_namelen = sizeof(sockaddr_in);
  }
  // MSG_TRUNC reports a datagram's real length, so an over-long one is seen and dropped
  // instead of being read as a cut-off message.
  int taken = recvmmsg(fd_, h.messages.data(), static_cast<unsigned>(batch.slots()),
                       MSG_TRUNC | MSG_DONTWAIT, nullptr);
  if (taken <= 0) return 0;
  for (int i = 0; i < taken; ++i) {
    Received& received = batch.received_[i];
    received.length = h.messages[i].msg_len;
    received.tooLong =
        received.length > kMaxDatagramSize || (h.messages[i].msg_hdr.msg_flags & MSG_TRUNC) != 0;
    if (received.tooLong) received.length = 0;
    std::memcpy(received.source.octets.data(), &h.sources[i].sin_addr.s_addr, 4);
    received.sourcePort = ntohs(h.sources[i].sin_port);
  }
  return static_cast<std::size_t>(taken);
}

}  // namespace cvd::snmp
