// A loopback UDP port for a test's own server or peer, and datagrams sent to one.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

namespace cvd::testing {

// A socket of `type` (SOCK_DGRAM, SOCK_STREAM) bound to 127.0.0.1 on a port the kernel picks,
// which `port` is given; -1 when none could be bound.
inline int BindLoopback(int type, std::uint16_t& port) {
  int fd = socket(AF_INET, type | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    if (fd >= 0) close(fd);
    return -1;
  }
  port = ntohs(address.sin_port);
  return fd;
}

// A UDP port (or, with SOCK_STREAM, a TCP port) on 127.0.0.1 that was free a moment ago (the
// kernel's pick).
inline std::uint16_t FreeLoopbackPort(int type = SOCK_DGRAM) {
  std::uint16_t port = 0;
  int fd = BindLoopback(type, port);
  if (fd >= 0) close(fd);
  return port;
}

// Sends each datagram to the UDP port on 127.0.0.1, in order.
inline void SendToLoopback(int port, const std::vector<std::vector<std::uint8_t>>& datagrams) {
  int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<std::uint16_t>(port));
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  for (const auto& datagram : datagrams)
    sendto(fd, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
  close(fd);
}

}  // namespace cvd::testing
