// The library's UDP endpoint: a request socket whose requests are retransmitted until their
// replies arrive, further sockets whose datagrams (traps, viewer requests) wait in a queue,
// one receive thread serving them all, and table walks over the request socket.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "snmp/datagram_queue.h"
#include "snmp/pending_requests.h"
#include "snmp/snmp_ip_address.h"
#include "snmp/snmp_pdu.h"
#include "snmp/snmp_table.h"
#include "snmp/udp_socket.h"

namespace cvd::snmp {

// Thrown as a plain integer when OpenSessionPort binds no socket.
inline constexpr int kSessionPortUnavailable = 11320;

// First ports tried when the caller leaves the choice to the session.
inline constexpr std::uint16_t kFirstSessionPort = 29900;
inline constexpr std::uint16_t kFirstExtraPort = 23100;

// Result codes of the table walks.
inline constexpr int kWalkDone = 0;
inline constexpr int kWalkNoColumns = -106;
inline constexpr int kWalkNoReply = -204;
inline constexpr int kWalkCommunityDiffers = -208;
inline constexpr int kWalkVarbindCount = -212;
inline constexpr int kWalkBadReply = -213;
inline constexpr int kWalkOidTooLong = -320;
inline constexpr int kWalkNotIncreasing = -340;

class SnmpSession {
 public:
  // At most queueBound unsolicited datagrams wait for the owner; more are dropped and counted.
  explicit SnmpSession(std::size_t queueBound = kDatagramQueueBound);
  // Stops the receive thread (StopReceiving), then closes every socket.
  ~SnmpSession();
  SnmpSession(const SnmpSession&) = delete;
  SnmpSession& operator=(const SnmpSession&) = delete;

  // Opens the request socket on port (0: the first free port from 29900 up) and keeps the
  // per-transmission time-out (-1: none) and the number of transmissions per request.
  // Returns the bound port; throws the integer 11320 when nothing could be bound.
  std::uint16_t OpenSessionPort(std::uint16_t port, std::int32_t timeoutMs, std::int32_t retries);
  // Adds a socket for unsolicited datagrams (port 0 with search: the first free port from
  // 23100 up). Returns the bound port, or 0 when none could be bound. Code 23 once the thread
  // runs; code 1 for port 0 without search or for the request port.
  std::uint16_t OpenPort(std::uint16_t port, bool search);
  // Starts the receive thread; the set of sockets is fixed from here on. Code 9 on failure.
  void StartReceiveThread();
  // Ends the receive thread: nothing more is read from the sockets (they stay open until the
  // session ends), and every datagram it read waits in the queue, or was counted as dropped,
  // when this returns. An owner that stops calls this first, then takes what waits.
  void StopReceiving();

  // This host's IPv4 address: the first address its own name resolves to. Code 25 on failure.
  static SnmpIpAddress LocalHostAddress();

  // Sends bytes as one datagram from the session socket of localPort; true when all went out.
  // Code 34 before the thread runs; code 1 for no bytes or an unknown local port.
  bool SendBytes(std::uint16_t localPort, const SnmpIpAddress& address, std::uint16_t port,
                 std::span<const std::uint8_t> bytes);
  // Encodes the message and sends it as SendBytes does.
  bool send(std::uint16_t localPort, const SnmpIpAddress& address, std::uint16_t port,
            const SnmpPdu& message);

  // Sends the message under a fresh request id (written back into it) from the request
  // socket up to `retries` times, waiting up to the time-out after each transmission. The
  // reply, or null when none came; a reply only from another address comes flagged 64, one
  // that did not decode flagged 128. Code 23 without a request socket, 34 before the thread
  // runs; encoding failures pass through.
  std::unique_ptr<SnmpPdu> SendRequest(SnmpPdu& message, const SnmpIpAddress& address,
                                       std::uint16_t port);
  // The messages in parallel, message i to addresses[i]:ports[i], each under a fresh request
  // id; an unanswered message is retransmitted in each of up to `retries` passes. One reply
  // (or null) per message. Codes as SendRequest; code 1 when the lists differ in length.
  std::vector<std::unique_ptr<SnmpPdu>> SendRequests(std::span<SnmpPdu> messages,
                                                     std::span<const SnmpIpAddress> addresses,
                                                     std::span<const std::uint16_t> ports);

  // The oldest queued datagram, waiting up to timeoutMs (-1: without limit); its length, or 0
  // when none came. Code 34 before the thread runs.
  std::int32_t ReceiveDatagram(SnmpDatagram& datagram, std::int32_t timeoutMs);
  // Up to `most` queued datagrams, oldest first, appended to `datagrams`, waiting up to
  // timeoutMs for one as ReceiveDatagram does; how many came (0: none). Code 34 before the
  // thread runs.
  std::size_t ReceiveDatagrams(std::deque<SnmpDatagram>& datagrams, std::size_t most,
                               std::int32_t timeoutMs);
  // ReceiveDatagram, then decodes it into message; false when none came. Decoding failures
  // pass through.
  bool Receive(SnmpPdu& message, std::uint16_t& localPort, SnmpIpAddress& sourceAddress,
               std::uint16_t& sourcePort, std::int32_t timeoutMs);
  // Ends every present and future wait of ReceiveDatagram(s) without a datagram, so an owner
  // thread blocked in it can be stopped.
  void AbortReceive() { queue_.Abort(); }
  // The owner hands back datagrams taken by ReceiveDatagrams once it is done with them
  // (`datagrams` ends empty); their buffers serve the datagrams received next (see
  // DatagramQueue::GiveBack). Optional: datagrams simply dropped are freed as usual.
  void GiveBackDatagrams(std::deque<SnmpDatagram>& datagrams) { queue_.GiveBack(datagrams); }
  // The datagrams dropped so far because `queueBound` of them were already waiting: the owner
  // tells them in its log, so that what was sent adds up to what it handled plus these.
  std::uint64_t DroppedDatagrams() const { return queue_.dropped(); }
  // Datagrams of no octets received so far on the sockets for unsolicited datagrams: they are
  // not queued, and the owner counts them with what it cannot read.
  std::uint64_t EmptyDatagrams() const { return emptyDatagrams_.load(std::memory_order_acquire); }
  // Reads what waits in the sockets' receive buffers now, without the receive thread (before it
  // was started, or once StopReceiving ended it): up to a batch of datagrams, taken as the
  // thread takes them and appended to `datagrams` instead of being queued. How many were taken
  // off the sockets, replies and empty ones included; 0 once none waits. An owner that is about
  // to close its sockets calls it until 0, so that nothing that reached them goes unread. Code
  // 23 while the thread runs.
  std::size_t TakeWaiting(std::deque<SnmpDatagram>& datagrams);
  // Makes the sockets take no further datagram (a sender is refused as by a closed port), so
  // that TakeWaiting reaches the end of what waits even while senders go on: what reached the
  // sockets before is still read. For an owner about to close them.
  void RefuseNewDatagrams();
  // The descriptor of the socket bound to localPort, for reading its counters in the kernel
  // (the datagrams it dropped); -1 when the session has no such socket. Called once the
  // receive thread runs, when the set of sockets no longer changes.
  int SocketFd(std::uint16_t localPort) const;

  // Walks the table columns (dotted OIDs) at the agent: version 0 with GetNextRequest, any
  // other with GetBulkRequest. Returns a walk result code or an agent's error status.
  int WalkTable(SnmpTable& table, std::int32_t version, std::string_view community,
                const SnmpIpAddress& address, std::uint16_t port,
                const std::vector<std::string>& columns);
  // The walk by parallel GetNextRequests of perMessage varbinds, rowsPerPass rows per pass.
  int WalkTableParallel(SnmpTable& table, std::int32_t version, std::string_view community,
                        const SnmpIpAddress& address, std::uint16_t port,
                        const std::vector<std::string>& columns, int perMessage, int rowsPerPass);

  std::uint16_t requestPort() const { return requestPort_; }
  bool threadStarted() const { return threadStarted_; }

 private:
  void RequireRequestSocket() const;
  void ReceiveLoop();
  // One datagram taken off the socket: a reply goes to its request, anything else to
  // `received`, in one of `buffers` when there is one.
  void HandleDatagram(const UdpSocket& socket, const UdpSocket::Received& taken,
                      std::span<const std::uint8_t> bytes, std::vector<SnmpDatagram>& received,
                      std::vector<std::vector<std::uint8_t>>& buffers);

  std::thread thread_;
  DatagramQueue queue_;
  std::map<std::uint16_t, UdpSocket> sockets_;
  PendingRequestMap pending_;
  std::uint16_t requestPort_ = 0;
  const UdpSocket* requestSocket_ = nullptr;
  std::int32_t retries_ = 0;
  std::int32_t timeoutMs_ = -1;
  SnmpIpAddress bindAddress_;
  int receiveBufferSize_ = 131072;
  bool threadStarted_ = false;
  int wakeFd_ = -1;  // eventfd that ends the receive thread's poll
  std::atomic<bool> stopping_{false};
  std::atomic<std::uint64_t> emptyDatagrams_{0};
};

}  // namespace cvd::snmp
