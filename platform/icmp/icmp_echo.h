// ICMP echo (ping) over IPv4: the one way every part of the system asks whether a host answers.
//
// A request is told apart from every other ping on the machine by its identifier and sequence
// number; a reply counts only when it comes from the pinged address and carries exactly the
// identifier and sequence of the request it answers. Identifiers start from a per-process
// random seed and both counters are atomic, so threads and processes may ping at once.
//
// Two kinds of socket carry the requests. A ping socket (SOCK_DGRAM, IPPROTO_ICMP) needs no
// privilege where net.ipv4.ping_group_range admits the caller's group; the kernel then writes
// the socket's own identifier into every request and hands the socket only the replies that
// carry it. A raw socket needs CAP_NET_RAW and sees every echo reply that reaches the machine.
// In both cases the address at which a reply arrived comes from IP_PKTINFO.
#pragma once

#include <netinet/in.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace cvd::icmp {

enum class SocketKind { Ping, Raw };

// Which kind of socket EchoSocket::open may make. Automatic takes a ping socket where the
// system allows one and a raw socket otherwise.
enum class SocketChoice { Automatic, PingOnly, RawOnly };

// A socket call that failed: its name ("socket()", "sendto()", "recvmsg()", "poll()") and errno.
struct SocketError {
  const char* call = "";
  int error = 0;
};

// Receives each socket failure as it happens, for callers that report every one of them.
using ErrorSink = std::function<void(const SocketError&)>;

// What tells one request apart: the identifier and sequence number of its ICMP header.
struct EchoTag {
  std::uint16_t identifier = 0;
  std::uint16_t sequence = 0;
  bool operator==(const EchoTag&) const = default;
};

// One echo reply as it was received.
struct EchoReply {
  in_addr from{};          // the replying host
  in_addr localAddress{};  // this station's address the reply was sent to
  EchoTag tag;
};

using Clock = std::chrono::steady_clock;

// The Internet checksum of RFC 1071 over `bytes`, as it is stored in the header: words are
// taken in the order the bytes are stored, a last odd byte is padded with a zero byte.
std::uint16_t InternetChecksum(std::span<const std::uint8_t> bytes);

// The next values of the process-wide counters (16 bits, wrapping).
std::uint16_t NextIdentifier();
std::uint16_t NextSequence();

// The 32 bytes 0x20, 0x21, ... 0x3F that follow the header when a caller gives no data.
std::span<const std::uint8_t> DefaultEchoData();

// One socket for echo requests and replies. Move-only; closes its descriptor.
class EchoSocket {
 public:
  EchoSocket() = default;
  ~EchoSocket();
  EchoSocket(EchoSocket&& other) noexcept;
  EchoSocket& operator=(EchoSocket&& other) noexcept;
  EchoSocket(const EchoSocket&) = delete;
  EchoSocket& operator=(const EchoSocket&) = delete;

  // Opens the socket; 0 on success, else the errno of the last kind tried (EACCES or EPERM
  // when the process may use neither kind).
  int open(SocketChoice choice = SocketChoice::Automatic);
  void close();
  bool isOpen() const { return fd_ >= 0; }
  SocketKind kind() const { return kind_; }
  int fd() const { return fd_; }

  // A tag for a new request: the next sequence number, and a fresh identifier on a raw socket
  // or the kernel's identifier of this ping socket.
  EchoTag newTag();

  // Sends one echo request carrying `tag` and `data` (the bytes after the 8-byte header).
  // 0 on success, else errno.
  int send(in_addr target, EchoTag tag, std::span<const std::uint8_t> data);

  // Waits until `deadline` for the next well-formed echo reply. 1 with `reply` filled, 0 when
  // the deadline passed, -1 on a failed call (described in `error`).
  int receive(EchoReply& reply, Clock::time_point deadline, SocketError& error);

 private:
  int fd_ = -1;
  SocketKind kind_ = SocketKind::Ping;
  std::uint16_t kernelIdentifier_ = 0;
};

// Pinging one host: up to `attempts` requests, one after another, each with a tag of its own
// and waiting up to `timeout` from its send for its own reply.
struct PingOptions {
  std::chrono::milliseconds timeout{1000};
  int attempts = 1;
  std::span<const std::uint8_t> data;  // empty: DefaultEchoData()
  ErrorSink onError;
};

enum class PingStatus {
  Answered,  // the host answered one of the requests
  NoReply,   // no matching reply to any request (a request that could not be sent included)
  Failed,    // waiting for the last attempt's reply failed
};

struct PingResult {
  PingStatus status = PingStatus::NoReply;
  in_addr localAddress{};  // Answered: where the reply arrived
  std::chrono::microseconds roundTrip{0};
  SocketError lastError;  // the last failed call, when there was one
};

PingResult Ping(EchoSocket& socket, in_addr target, const PingOptions& options);

// Pinging many hosts at once: one request each, then waiting for their replies until
// `timeout` after the last send or until every host has answered.
struct MultiPingResult {
  bool waitFailed = false;  // the wait ended on a failed call; the times already taken stay
  // One per target: the round trip of its reply, or nothing when it sent none in time.
  std::vector<std::optional<std::chrono::microseconds>> roundTrips;
  SocketError lastError;
};

MultiPingResult PingMany(EchoSocket& socket, std::span<const in_addr> targets,
                         std::chrono::milliseconds timeout, std::span<const std::uint8_t> data = {},
                         const ErrorSink& onError = {});

}  // namespace cvd::icmp
