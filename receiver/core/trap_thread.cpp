#include "receiver/core/trap_thread.h"

#include <string>
#include <utility>

#include "receiver/core/agent_traps.h"
#include "receiver/core/socket_drops.h"
#include "receiver/core/trap_datagram.h"

namespace cvd::receiver {

namespace {
// Datagrams taken from the session's queue at a time.
constexpr std::size_t kDatagramRun = 256;
// How long a wait for datagrams lasts before the run flag is looked at again.
constexpr std::int32_t kStopCheckMs = 100;
// The most datagrams read off the port as it closes: far more than its receive buffer holds. The
// port refuses new datagrams first, so only a system that does not let it could hold up a stop
// with a sender that keeps the buffer full, and then not for long.
constexpr std::size_t kMostReadAtClose = 200000;

const char* VersionName(int version) {
  switch (version) {
    case 0:
      return "SNMPv1";
    case 1:
      return "SNMPv2c";
    default:
      return "SNMP";
  }
}
}  // namespace

TrapThread::TrapThread(const QwrxConfig& config, const ReceiverLog& log, ActionQueue& queue,
                       const PacingClock& clock, std::size_t datagramBound, const _MIB_LIST* store)
    : WorkerThread("RxTraps"),
      config_(config),
      log_(log),
      clock_(clock),
      queue_(queue),
      processor_(log, queue, store),
      session_(std::in_place, datagramBound),
      sessionDrops_(log, kTagRxTraps, 120,
                    "Dropped %llu traps: the receive queue of the trap port is full.\n"),
      kernelDrops_(log, kTagRxTraps, 121,
                   "Dropped %llu traps: the system's receive buffer of the trap port was full.\n"),
      forwarded_(log, kTagRxTraps, 122, "Ignored traps forwarded by a receiver: %llu.\n"),
      unreadable_(log, kTagRxTraps, 123,
                  "Dropped %llu datagrams on the trap port that are no SNMP message.\n"),
      snmpv3_(log, kTagRxTraps, 124,
              "Refused %llu SNMPv3 messages: only SNMPv1 traps are taken.\n") {}

bool TrapThread::openPort() {
  if (port_ != 0) return true;
  if (!session_ || config_.trapsPort <= 0 || config_.trapsPort > 65535) return false;
  try {
    port_ = session_->OpenPort(static_cast<std::uint16_t>(config_.trapsPort), false);
  } catch (...) {
    port_ = 0;
  }
  if (port_ == 0) return false;
  // The kernel's drops on the port are told from its bind on, the start's pauses included.
  kernelDrops_.setSource([fd = session_->SocketFd(port_)] { return KernelDrops(fd); });
  return true;
}

void TrapThread::closePort() {
  if (started() || !session_) return;
  std::deque<snmp::SnmpDatagram> batch;
  closeSession(batch);
}

void TrapThread::closeSession(std::deque<snmp::SnmpDatagram>& batch) {
  // What waits in the port's buffer is read and handled like the rest before the port closes,
  // so that every datagram read from the port is stored or counted.
  // The port takes nothing new from here on, so the read ends with what had reached it even
  // while senders go on; the bound stays for a system that refuses that.
  if (port_ != 0) session_->RefuseNewDatagrams();
  std::size_t read = 0;
  while (port_ != 0 && read < kMostReadAtClose) {
    std::size_t got = 0;
    try {
      got = session_->TakeWaiting(batch);
    } catch (...) {
      break;
    }
    if (got == 0) break;
    read += got;
    handleBatch(batch);
    batch.clear();
  }
  countSessionDrops();
  // Nothing reads the port any more: it is closed now, not once the whole receiver has
  // stopped, so that what is sent meanwhile is refused at once instead of waiting unread in
  // its buffer. The kernel's drops on it are read for the last time first.
  kernelDrops_.flush();
  kernelDrops_.setSource({});
  session_.reset();
  port_ = 0;
}

int TrapThread::run() {
  std::uint16_t port = openPort() ? port_ : 0;
  try {
    if (port != 0) session_->StartReceiveThread();
  } catch (...) {
    port = 0;
  }
  if (port == 0) {
    log_.write(LogWhen::Always, kTagRxTraps, 110,
               StringPrintf("Trap port %d already in use.\n", config_.trapsPort));
    return kStatusPortUnavailable;
  }
  log_.write(LogWhen::Always, kTagRxTraps, 115, "Rx Trap Thread Started. Listening for traps.\n");
  listening_.store(true);
  // The datagrams that waited are taken together: one lock and at most one wake-up per run
  // of them. A run is kept short, so that what waits to be decoded stays within the bound of
  // the session's queue plus one run.
  std::deque<snmp::SnmpDatagram> batch;
  bool failed = false;
  while (running()) {
    std::size_t got = 0;
    try {
      got = session_->ReceiveDatagrams(batch, kDatagramRun, kStopCheckMs);
    } catch (...) {
      failed = true;
      break;
    }
    countSessionDrops();  // empty datagrams, which are not queued, too
    if (got == 0) continue;
    handleBatch(batch);
    session_->GiveBackDatagrams(batch);
  }
  // The port stops reading first; then everything it read is handled, stored or counted.
  listening_.store(false);
  session_->StopReceiving();
  if (!failed) drainAtStop(batch);
  closeSession(batch);
  log_.write(LogWhen::Info, kTagRxTraps, 140, "Closed successfully.\n");
  return kStatusSuccess;
}

void TrapThread::drainAtStop(std::deque<snmp::SnmpDatagram>& batch) {
  // The session no longer reads: what waits in its queue, at most its bound, is all there is.
  for (;;) {
    std::size_t got = 0;
    try {
      got = session_->ReceiveDatagrams(batch, kDatagramRun, 0);
    } catch (...) {
      return;
    }
    if (got == 0) return;
    countSessionDrops();
    handleBatch(batch);
    session_->GiveBackDatagrams(batch);
  }
}

void TrapThread::handleBatch(std::deque<snmp::SnmpDatagram>& batch) {
  std::uint64_t undecoded = 0;
  processor_.prepare(batch.size());
  for (snmp::SnmpDatagram& datagram : batch) {
    const std::span<const std::uint8_t> bytes(datagram.data.data(), datagram.data.size());
    if (IsForwardedTrap(bytes)) {
      forwarded_.add();
      continue;
    }
    // In a storm the database decides how many traps can be kept: one that would find no room
    // is dropped before it costs a decoding, a record and a copy.
    if (queue_.full()) {
      ++undecoded;
      continue;
    }
    // Decoded straight into the item it will travel in.
    snmp::SnmpPdu& message = processor_.nextMessage();
    switch (DecodeDatagram(bytes, message)) {
      case DatagramRead::kMessage:
        handle(message, clock_.now());
        break;
      case DatagramRead::kSnmpV3:
        snmpv3_.add();
        break;
      case DatagramRead::kNoMessage:
        unreadable_.add();
        break;
    }
  }
  // Told with the traps the queue refused once they were read, as one loss each.
  if (undecoded > 0) processor_.dropForFullQueue(undecoded);
}

void TrapThread::countSessionDrops() {
  // The session drops only while its queue is full, that is while this thread still has
  // datagrams to take: looking after each run finds every drop, the last ones at the end.
  const std::uint64_t total = session_->DroppedDatagrams();
  if (total != sessionDropsSeen_) {
    sessionDrops_.add(total - sessionDropsSeen_);
    sessionDropsSeen_ = total;
  }
  // A datagram of no octets is no SNMP message.
  const std::uint64_t empty = session_->EmptyDatagrams();
  if (empty != emptySeen_) {
    unreadable_.add(empty - emptySeen_);
    emptySeen_ = empty;
  }
}

void TrapThread::refuse(const snmp::SnmpPdu& message) {
  std::unique_ptr<DropReport>& report = unaccepted_[{message.version, message.pduType}];
  if (!report) {
    report = std::make_unique<DropReport>(
        log_, kTagRxTraps, 153,
        StringPrintf("Rxed Unaccepted Request Type %d: %%llu %s messages refused.\n",
                     message.pduType, VersionName(message.version)));
  }
  report->add();
}

void TrapThread::handle(snmp::SnmpPdu& message, std::int64_t receivedAt) {
  if (log_.enabled(LogWhen::Info)) {
    log_.write(LogWhen::Info, kTagRxTraps, 150,
               StringPrintf("Rxed Trap from %s.\n", message.agentAddress.ToText().c_str()));
  }
  if (message.pduType != snmp::kPduTrapV1) {
    refuse(message);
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
      processor_.dropAgentTrap();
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
