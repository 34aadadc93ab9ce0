// The requests of a session that wait for their replies, keyed by request id. The receive
// thread hands each reply to its request here; the owner's threads wait here.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "snmp/snmp_ip_address.h"
#include "snmp/snmp_pdu.h"
#include "snmp/udp_socket.h"

namespace cvd::snmp {

class PendingRequestMap {
 public:
  using Deadline = std::optional<std::chrono::steady_clock::time_point>;  // none: no limit

  // Enters an encoded request; code 1 when the id is pending already.
  void Register(std::int32_t requestId, std::vector<std::uint8_t> encoding,
                const SnmpIpAddress& destAddress, std::uint16_t destPort);
  // Sends the stored bytes from socket; false when the entry is gone or the send failed.
  bool Transmit(const UdpSocket& socket, std::int32_t requestId);
  // A reply that arrived from source. A reply from the request's destination replaces any
  // earlier one and wakes the request. A reply from another address is kept aside, stripped
  // of its varbinds and flagged 64, listing each responder as an IpAddress varbind "0.0";
  // the request uses it only when no proper reply comes. A reply whose id is not pending is
  // dropped.
  void Deliver(std::unique_ptr<SnmpPdu> reply, const SnmpIpAddress& source);
  // True when the request has its proper reply.
  bool Answered(std::int32_t requestId);
  // Waits until every request of ids has its proper reply (true) or the deadline passes.
  bool WaitAll(std::span<const std::int32_t> requestIds, Deadline deadline);
  // Removes the request and returns its reply: the proper one, else the one kept aside.
  std::unique_ptr<SnmpPdu> Unregister(std::int32_t requestId);

 private:
  struct PendingRequest {
    std::vector<std::uint8_t> data;
    SnmpIpAddress destAddress;
    std::uint16_t destPort = 0;
    std::unique_ptr<SnmpPdu> replySlot;
    std::unique_ptr<SnmpPdu> otherSender;
  };

  bool AllAnswered(std::span<const std::int32_t> requestIds) const;

  std::mutex mutex_;
  std::condition_variable replied_;
  std::unordered_map<std::int32_t, PendingRequest> requests_;
};

}  // namespace cvd::snmp
