/*
 * Pairs replies with the requests that wait for them, by request id. An entry lives from Register
 * to Unregister; between the two, Transmit may send its stored bytes repeatedly, Deliver fills its
 * reply slots and WaitAll sleeps on replied_ until the proper replies are in. Each public method
 * takes mutex_ for its work on the map.
 */
#include "snmp/pending_requests.h"

#include <algorithm>
#include <utility>

#include "snmp/snmp_exceptions.h"

namespace cvd::snmp {

namespace {

const char kResponderOid[] = "0.0";

// Keeps the list free of duplicates when the same address answers more than once.
bool ListsResponder(const SnmpPdu& reply, const SnmpIpAddress& source) {
  return std::any_of(reply.varbinds.begin(), reply.varbinds.end(), [&](const SnmpVarbind& v) {
    return v.syntax() == kSyntaxIpAddress && v.ipAddress() == source;
  });
}

}  // namespace

void PendingRequestMap::Register(std::int32_t requestId, std::vector<std::uint8_t> encoding,
                                 const SnmpIpAddress& destAddress, std::uint16_t destPort) {
  std::lock_guard lock(mutex_);
  // Checked before operator[] below, which would return the pending entry and let it be
  // overwritten.
  if (requests_.count(requestId) != 0) throw SnmpExceptions::kBadArgument;
  PendingRequest& request = requests_[requestId];
  request.data = std::move(encoding);
  request.destAddress = destAddress;
  request.destPort = destPort;
}

bool PendingRequestMap::Transmit(const UdpSocket& socket, std::int32_t requestId) {
  std::lock_guard lock(mutex_);
  auto found = requests_.find(requestId);
  if (found == requests_.end()) return false;
  const PendingRequest& request = found->second;
  // Sent with the lock held, so Unregister cannot erase the entry while its bytes are in use.
  return socket.SendTo(request.destAddress, request.destPort, request.data);
}

void PendingRequestMap::Deliver(std::unique_ptr<SnmpPdu> reply, const SnmpIpAddress& source) {
  {
    std::lock_guard lock(mutex_);
    auto found = requests_.find(reply->requestId);
    if (found == requests_.end()) return;
    PendingRequest& request = found->second;
    if (source == request.destAddress) {
      request.replySlot = std::move(reply);
    } else {
      // The first such reply becomes the holder of the list; later ones only add their address to
      // it and are then discarded.
      if (!request.otherSender) {
        reply->ClearVarbinds();
        reply->SetStatus(kPduStatusOtherSender);
        request.otherSender = std::move(reply);
      }
      SnmpPdu& kept = *request.otherSender;
      if (!ListsResponder(kept, source)) {
        SnmpVarbind responder;
        responder.SetOid(kResponderOid);
        responder.SetSyntax(kSyntaxIpAddress);
        responder.SetIpAddress(source);
        kept.AddVarbind(responder);
      }
      // Wakes nobody: AllAnswered looks at replySlot only, so this reply cannot end a wait.
      return;
    }
  }
  replied_.notify_all();
}

// The caller holds mutex_. An id that is not in the map counts as answered, and so does an empty
// list.
bool PendingRequestMap::AllAnswered(std::span<const std::int32_t> requestIds) const {
  return std::all_of(requestIds.begin(), requestIds.end(), [this](std::int32_t id) {
    auto found = requests_.find(id);
    return found == requests_.end() || found->second.replySlot != nullptr;
  });
}

bool PendingRequestMap::Answered(std::int32_t requestId) {
  std::lock_guard lock(mutex_);
  return AllAnswered(std::span(&requestId, 1));
}

bool PendingRequestMap::WaitAll(std::span<const std::int32_t> requestIds, Deadline deadline) {
  std::unique_lock lock(mutex_);
  auto done = [&] { return AllAnswered(requestIds); };
  if (!deadline) {
    replied_.wait(lock, done);
    return true;
  }
  return replied_.wait_until(lock, *deadline, done);
}

std::unique_ptr<SnmpPdu> PendingRequestMap::Unregister(std::int32_t requestId) {
  std::lock_guard lock(mutex_);
  auto found = requests_.find(requestId);
  if (found == requests_.end()) return nullptr;
  PendingRequest request = std::move(found->second);
  requests_.erase(found);
  // Null when neither kind of reply came.
  return request.replySlot ? std::move(request.replySlot) : std::move(request.otherSender);
}

}  // namespace cvd::snmp
