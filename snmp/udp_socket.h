// One UDP socket of a session: bound on creation, closed when the object dies.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "snmp_ip_address.h"

namespace cvd::snmp {

// Largest datagram the session accepts; longer ones are dropped whole.
inline constexpr std::size_t kMaxDatagramSize = 4096;

class UdpSocket {
 public:
  UdpSocket() = default;
  ~UdpSocket();
  UdpSocket(UdpSocket&& other) noexcept;
  UdpSocket& operator=(UdpSocket&& other) noexcept;
  UdpSocket(const UdpSocket&) = delete;
  UdpSocket& operator=(const UdpSocket&) = delete;

  // A socket with the given receive buffer bound to bindAddress:port. When the port is taken
  // and search is on, port + 1 ... port + 513 are tried in turn. Nothing when no socket could
  // be created or bound.
  static std::optional<UdpSocket> Bind(const SnmpIpAddress& bindAddress, std::uint16_t port,
                                       bool search, int receiveBufferSize);

  int fd() const { return fd_; }
  std::uint16_t port() const { return port_; }

  // True when the whole datagram went out.
  bool SendTo(const SnmpIpAddress& address, std::uint16_t port,
              std::span<const std::uint8_t> bytes) const;

  struct Received {
    std::size_t length = 0;
    SnmpIpAddress source;
    std::uint16_t sourcePort = 0;
  };
  // One waiting datagram into buffer (kMaxDatagramSize bytes). Nothing when the receive
  // failed or the datagram was longer than the buffer (it is dropped).
  std::optional<Received> ReceiveFrom(std::span<std::uint8_t, kMaxDatagramSize> buffer) const;

 private:
  UdpSocket(int fd, std::uint16_t port) : fd_(fd), port_(port) {}
  int fd_ = -1;
  std::uint16_t port_ = 0;
};

}  // namespace cvd::snmp
