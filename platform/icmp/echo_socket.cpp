/*
 * Sends ICMP echo requests and takes in replies through a ping socket or a raw one. open chooses
 * and prepares the socket, newTag gives a request its identifier and sequence, send builds the
 * packet, and receive returns the next well-formed reply, leaving the caller to compare its tag
 * and sender. The two counters are shared by the whole process, while descriptor, kind and kernel
 * identifier belong to one EchoSocket. open must succeed before newTag, because a ping socket's
 * identifier is learned there.
 */
#include <arpa/inet.h>
#include <linux/icmp.h>
#include <netinet/ip.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

#include <array>
#include <atomic>
#include <random>

#include "platform/icmp/icmp_echo.h"

namespace cvd::icmp {
namespace {

constexpr std::uint8_t kEchoReply = 0;
constexpr std::uint8_t kEchoRequest = 8;
constexpr std::size_t kHeaderSize = 8;
// Large enough for an IP header with options and an echo of any size we send.
constexpr std::size_t kReceiveSize = 2048;

// Network order, high byte first, whatever the machine's own order; working byte by byte also
// needs no alignment.
std::uint16_t ReadWord(const std::uint8_t* p) { return std::uint16_t(p[0] << 8 | p[1]); }

void WriteWord(std::uint8_t* p, std::uint16_t value) {
  p[0] = std::uint8_t(value >> 8);
  p[1] = std::uint8_t(value);
}

// A local static is initialised once even when threads arrive together, so all identifiers of the
// process count on from one seed.
std::uint32_t ProcessSeed() {
  static const std::uint32_t seed = [] {
    std::random_device device;
    return device();
  }();
  return seed;
}

std::atomic<std::uint32_t> identifierCounter{0};
std::atomic<std::uint32_t> sequenceCounter{0};

int OpenKind(SocketKind kind) {
  int type = kind == SocketKind::Ping ? SOCK_DGRAM : SOCK_RAW;
  return ::socket(AF_INET, type | SOCK_CLOEXEC, IPPROTO_ICMP);
}

}  // namespace

// Carries gather in the upper half of the 32-bit sum, which has room for 65537 words, and are
// folded back at the end. FF FF FF FF sums to 0x1FFFE, folds to 0xFFFF and gives 0.
std::uint16_t InternetChecksum(std::span<const std::uint8_t> bytes) {
  std::uint32_t sum = 0;
  std::size_t i = 0;
  for (; i + 1 < bytes.size(); i += 2) sum += std::uint32_t(bytes[i]) << 8 | bytes[i + 1];
  if (i < bytes.size()) sum += std::uint32_t(bytes[i]) << 8;
  while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
  return std::uint16_t(~sum);
}

std::uint16_t NextIdentifier() {
  return std::uint16_t(ProcessSeed() + identifierCounter.fetch_add(1));
}

std::uint16_t NextSequence() { return std::uint16_t(1 + sequenceCounter.fetch_add(1)); }

std::span<const std::uint8_t> DefaultEchoData() {
  static const std::array<std::uint8_t, 32> data = [] {
    std::array<std::uint8_t, 32> bytes{};
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = std::uint8_t(0x20 + i);
    return bytes;
  }();
  return data;
}

EchoSocket::~EchoSocket() { close(); }

// The member initialisers have already set fd_ to -1, so the close inside the assignment has
// nothing to close.
EchoSocket::EchoSocket(EchoSocket&& other) noexcept { *this = std::move(other); }

EchoSocket& EchoSocket::operator=(EchoSocket&& other) noexcept {
  if (this == &other) return *this;
  close();
  fd_ = other.fd_;
  kind_ = other.kind_;
  kernelIdentifier_ = other.kernelIdentifier_;
  // Leaves one owner; otherwise both destructors would close the same descriptor.
  other.fd_ = -1;
  return *this;
}

void EchoSocket::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

int EchoSocket::open(SocketChoice choice) {
  close();
  int error = 0;
  if (choice != SocketChoice::RawOnly) {
    fd_ = OpenKind(SocketKind::Ping);
    kind_ = SocketKind::Ping;
    // Only meaningful when the call failed; it is returned only while fd_ is negative.
    error = errno;
  }
  // RawOnly comes here too, since close has left fd_ at -1.
  if (fd_ < 0 && choice != SocketChoice::PingOnly) {
    fd_ = OpenKind(SocketKind::Raw);
    kind_ = SocketKind::Raw;
    error = errno;
  }
  if (fd_ < 0) return error;

  int on = 1;
  bool ready = setsockopt(fd_, IPPROTO_IP, IP_PKTINFO, &on, sizeof on) == 0;
  if (ready && kind_ == SocketKind::Raw) {
    // A raw socket would otherwise queue every ICMP message that reaches the machine.
    icmp_filter filter{~(1U << kEchoReply)};
    // A set bit blocks the type of that number, so ~(1 << 0) lets only type 0, the echo reply,
    // through.
    ready = setsockopt(fd_, SOL_RAW, ICMP_FILTER, &filter, sizeof filter) == 0;
  }
  if (ready && kind_ == SocketKind::Ping) {
    // Binding makes the kernel choose the identifier now, so replies can be checked against it.
    sockaddr_in local{};
    local.sin_family = AF_INET;
    socklen_t length = sizeof local;
    // The port left at 0 asks the kernel to choose; getsockname then reports the identifier in the
    // port field, in network order.
    ready = ::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0 &&
            getsockname(fd_, reinterpret_cast<sockaddr*>(&local), &length) == 0;
    kernelIdentifier_ = ntohs(local.sin_port);
  }
  if (ready) return 0;
  // Saved before close, which may change errno.
  error = errno;
  close();
  return error;
}

EchoTag EchoSocket::newTag() {
  std::uint16_t identifier = kind_ == SocketKind::Ping ? kernelIdentifier_ : NextIdentifier();
  return EchoTag{identifier, NextSequence()};
}

int EchoSocket::send(in_addr target, EchoTag tag, std::span<const std::uint8_t> data) {
  std::vector<std::uint8_t> packet(kHeaderSize + data.size());
  packet[0] = kEchoRequest;
  packet[1] = 0;
  WriteWord(&packet[4], tag.identifier);
  WriteWord(&packet[6], tag.sequence);
  std::memcpy(packet.data() + kHeaderSize, data.data(), data.size());
  // Must come last, over the complete packet, while the checksum field still holds the zeros the
  // vector was created with.
  WriteWord(&packet[2], InternetChecksum(packet));

  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr = target;
  ssize_t sent = ::sendto(fd_, packet.data(), packet.size(), MSG_NOSIGNAL,
                          reinterpret_cast<sockaddr*>(&to), sizeof to);
  if (sent < 0) return errno;
  return sent == ssize_t(packet.size()) ? 0 : EMSGSIZE;
}

int EchoSocket::receive(EchoReply& reply, Clock::time_point deadline, SocketError& error) {
  for (;;) {
    // Rounded up, so that 0.3 ms left becomes a wait of 1 ms and not a busy loop of zero waits.
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return 0;
    pollfd ready{fd_, POLLIN, 0};
    // Capped to fit poll's int; a longer wait goes on in the next round.
    int polled = ::poll(&ready, 1, int(std::min<long long>(left.count(), 1 << 30)));
    if (polled < 0 && errno == EINTR) continue;
    if (polled < 0) {
      error = {"poll()", errno};
      return -1;
    }
    if (polled == 0) continue;  // the loop head decides whether time is left

    std::array<std::uint8_t, kReceiveSize> buffer;
    alignas(cmsghdr) std::array<char, CMSG_SPACE(sizeof(in_pktinfo))> control;
    sockaddr_in from{};
    iovec part{buffer.data(), buffer.size()};
    msghdr message{};
    message.msg_name = &from;
    message.msg_namelen = sizeof from;
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control.data();
    message.msg_controllen = control.size();
    // poll may report a packet that the kernel then drops, and a blocking read would wait past the
    // deadline.
    ssize_t got = ::recvmsg(fd_, &message, MSG_DONTWAIT);
    if (got < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    if (got < 0) {
      error = {"recvmsg()", errno};
      return -1;
    }
    if (message.msg_flags & MSG_TRUNC) continue;

    std::span<const std::uint8_t> icmp(buffer.data(), std::size_t(got));
    if (kind_ == SocketKind::Raw) {
      // A raw socket hands over the IP header too; the kernel has not checked the ICMP sum.
      if (icmp.empty()) continue;
      // The low four bits count 32-bit words: 0x45 gives 5 * 4 = 20 bytes.
      std::size_t headerLength = std::size_t(icmp[0] & 0x0F) * 4;
      if (headerLength < sizeof(iphdr) || icmp.size() < headerLength + kHeaderSize) continue;
      icmp = icmp.subspan(headerLength);
      // Summed together with its own checksum field, an intact message gives 0.
      if (InternetChecksum(icmp) != 0) continue;
    }
    if (icmp.size() < kHeaderSize || icmp[0] != kEchoReply || icmp[1] != 0) continue;

    // Clears what an earlier reply left, so localAddress stays zero if no IP_PKTINFO comes with
    // this one.
    reply = EchoReply{};
    reply.from = from.sin_addr;
    reply.tag = EchoTag{ReadWord(&icmp[4]), ReadWord(&icmp[6])};
    for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
      if (c->cmsg_level != IPPROTO_IP || c->cmsg_type != IP_PKTINFO) continue;
      in_pktinfo info;
      std::memcpy(&info, CMSG_DATA(c), sizeof info);
      reply.localAddress = info.ipi_addr;
    }
    return 1;
  }
}

}  // namespace cvd::icmp
