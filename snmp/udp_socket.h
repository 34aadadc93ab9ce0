// One UDP socket of a session: bound on creation, closed when the object dies.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "snmp/snmp_ip_address.h"

namespace cvd::snmp {

// Largest datagram the session accepts: the largest UDP payload over IPv4. Agents answer a
// GetBulk or a GET of long strings with replies far above 4,096 bytes, so every datagram is
// taken whole; a longer one (possible only over other transports) is dropped whole.
inline constexpr std::size_t kMaxDatagramSize = 65507;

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
    bool tooLong = false;  // taken off the socket but longer than the buffer: not to be used
  };
  class Batch;
  // Takes the datagrams waiting on the socket into `batch`, as many as it has room for,
  // without waiting; how many it took (0 when none waited or the receive failed).
  std::size_t ReceiveMany(Batch& batch) const;
  // Makes the socket take no further datagram while what already waits in its buffer can still
  // be read: it is connected to its own address, so only a datagram sent from this very socket
  // would be delivered. A sender is then refused as by a closed port. False when the system
  // refused the connect.
  bool RefuseNew() const;

 private:
  UdpSocket(int fd, std::uint16_t port) : fd_(fd), port_(port) {}
  int fd_ = -1;
  std::uint16_t port_ = 0;
};

// Room for several datagrams of kMaxDatagramSize bytes taken by one receive call.
class UdpSocket::Batch {
 public:
  explicit Batch(std::size_t slots);
  ~Batch();
  Batch(const Batch&) = delete;
  Batch& operator=(const Batch&) = delete;

  std::size_t slots() const { return received_.size(); }
  // Slot i of the last ReceiveMany: where it came from, and its bytes.
  const Received& received(std::size_t i) const { return received_[i]; }
  std::span<const std::uint8_t> bytes(std::size_t i) const {
    return {buffers_.get() + i * kMaxDatagramSize, received_[i].length};
  }

 private:
  friend class UdpSocket;
  struct Headers;  // the system's per-datagram headers
  // Left uninitialised: the memory of a slot is touched only when a datagram that long
  // arrives, so a session pays for the datagrams it receives, not for the room.
  std::unique_ptr<std::uint8_t[]> buffers_;
  std::vector<Received> received_;
  std::unique_ptr<Headers> headers_;
};

}  // namespace cvd::snmp
