#include "udp_socket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <utility>

namespace cvd::snmp {

namespace {

// The last port tried is the first one plus this.
constexpr int kPortSearchSpan = 513;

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
  setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBufferSize, sizeof receiveBufferSize);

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

std::optional<UdpSocket::Received> UdpSocket::ReceiveFrom(
    std::span<std::uint8_t, kMaxDatagramSize> buffer) const {
  sockaddr_in from{};
  socklen_t fromLength = sizeof from;
  // MSG_TRUNC reports the datagram's real length, so an over-long one is seen and dropped
  // instead of being read as a cut-off message.
  ssize_t length = recvfrom(fd_, buffer.data(), buffer.size(), MSG_TRUNC | MSG_DONTWAIT,
                            reinterpret_cast<sockaddr*>(&from), &fromLength);
  if (length < 0 || static_cast<std::size_t>(length) > buffer.size()) return std::nullopt;
  Received received;
  received.length = static_cast<std::size_t>(length);
  std::memcpy(received.source.octets.data(), &from.sin_addr.s_addr, 4);
  received.sourcePort = ntohs(from.sin_port);
  return received;
}

}  // namespace cvd::snmp
