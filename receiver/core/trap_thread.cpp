#include "receiver/core/trap_thread.h"

#include <string>
#include <utility>

#include "receiver/core/agent_traps.h"

namespace cvd::receiver {

namespace {
// Datagrams taken from the session's queue at a time.
constexpr std::size_t kDatagramRun = 256;
}  // namespace

int TrapThread::run() {
  std::uint16_t port = 0;
  try {
    if (config_.trapsPort > 0 && config_.trapsPort <= 65535) {
      port = session_.OpenPort(static_cast<std::uint16_t>(config_.trapsPort), false);
    }
    if (port != 0) session_.StartReceiveThread();
  } catch (...) {
    port = 0;
  }
  if (port == 0) {
    log_.write(LogWhen::Always, kTagRxTraps, 110,
               StringPrintf("Trap port %d already in use.\n", config_.trapsPort));
    return kStatusPortUnavailable;
  }
  log_.write(LogWhen::Always, kTagRxTraps, 115, "Rx Trap Thread Started. Listening for traps.\n");
  // The datagrams that waited are taken together: one lock and at most one wake-up per run
  // of them. A run is kept short, so that what waits to be decoded stays within the bound of
  // the session's queue plus one run.
  std::deque<snmp::SnmpDatagram> batch;
  while (running()) {
    try {
      if (session_.ReceiveDatagrams(batch, kDatagramRun, -1) == 0) break;
    } catch (...) {
      break;
    }
    countSessionDrops();
    handleBatch(batch);
    session_.GiveBackDatagrams(batch);
  }
  countSessionDrops();
  socketDrops_.flush();
  log_.write(LogWhen::Info, kTagRxTraps, 140, "Closed successfully.\n");
  return kStatusSuccess;
}

void TrapThread::handleBatch(std::deque<snmp::SnmpDatagram>& batch) {
  std::uint64_t undecoded = 0;
  for (snmp::SnmpDatagram& datagram : batch) {
    if (!running()) break;  // what is left goes as the queued datagrams of a stopped session go
    // In a storm the database decides how many traps can be kept: one that would find no room
    // is dropped before it costs a decoding, a record and a copy.
    if (queue_.full()) {
      ++undecoded;
      continue;
    }
    snmp::SnmpPdu message;
    try {
      message.DecodeMessage(datagram.data.data(), datagram.data.size());
    } catch (...) {
      continue;  // not an SNMP message: on to the next one
    }
    handle(message, clock_.now());
  }
  if (undecoded > 0) processor_.dropUndecoded(undecoded);
}

void TrapThread::countSessionDrops() {
  // The session drops only while its queue is full, that is while this thread still has
  // datagrams to take: looking after each one finds every drop, the last ones at the end.
  const std::uint64_t total = session_.DroppedDatagrams();
  if (total == sessionDropsSeen_) return;
  socketDrops_.add(total - sessionDropsSeen_);
  sessionDropsSeen_ = total;
}

void TrapThread::handle(snmp::SnmpPdu& message, std::int64_t receivedAt) {
  if (log_.enabled(LogWhen::Info)) {
    log_.write(LogWhen::Info, kTagRxTraps, 150,
               StringPrintf("Rxed Trap from %s.\n", message.agentAddress.ToText().c_str()));
  }
  if (message.pduType != snmp::kPduTrapV1) {
    log_.write(LogWhen::Always, kTagRxTraps, 153,
               StringPrintf("Rxed Unaccepted Request Type %d.\n", message.pduType));
    return;
  }
  message.requestId = static_cast<std::int32_t>(receivedAt);
  if (config_.qww != 0 && message.enterprise == kAgentEnterprise) {
    log_.write(LogWhen::Trace, kTagRxTraps, 160, "Rxed HCY Trap.\n");
    if (message.errorStatus == 6) {
      processor_.processHcyTraps(message, receivedAt);
    } else {
      log_.write(LogWhen::Info, kTagRxTraps, 164,
                 StringPrintf("Rxed Bad Enterprise %d.\n", message.errorStatus));
    }
    return;
  }
  if (config_.kxw != 0) {
    log_.write(LogWhen::Trace, kTagRxTraps, 170, "Rxed Generic Trap.\n");
    processor_.processAllTraps(std::move(message));
    return;
  }
  log_.write(LogWhen::Info, kTagRxTraps, 174, "rxed unconfged trap.\n");
}

}  // namespace cvd::receiver
