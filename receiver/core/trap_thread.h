// RxTraps: listens on the trap port, accepts SNMPv1 Trap-PDUs only and hands each to the
// trap processing; agent traps go the agent path when the event side is on, all others the
// generic path when the trap side is on. What it does not take is counted in rate-limited
// lines: traps another receiver forwarded, other messages by version and type, datagrams
// that are no SNMP message, and what the session's queue and the kernel dropped.
#pragma once

#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <utility>

#include "receiver/core/action_queue.h"
#include "receiver/core/pacing_clock.h"
#include "receiver/core/receiver_log.h"
#include "receiver/core/trap_processing.h"
#include "receiver/core/trapsink.h"
#include "receiver/core/worker_thread.h"
#include "snmp/snmp_session.h"

namespace cvd::receiver {

class TrapThread : public WorkerThread {
 public:
  // At most datagramBound received datagrams wait in the session's queue (and one short run of
  // them in this thread's hands) to be decoded; more are dropped and told. Generic traps'
  // bindings are named through `store` when one is given.
  TrapThread(const QwrxConfig& config, const ReceiverLog& log, ActionQueue& queue,
             const PacingClock& clock, std::size_t datagramBound = snmp::kDatagramQueueBound,
             const _MIB_LIST* store = nullptr);
  ~TrapThread() override { stopAndJoin(); }

  // Binds the trap port now, before the thread starts: what arrives until the thread reads
  // waits in the system's receive buffer instead of being refused, so a receiver that is
  // still starting (or restarting) loses nothing. False when the port cannot be bound; the
  // thread then tries once more as it starts, and ends as the port is taken.
  bool openPort();
  // Closes the port that openPort() bound, for a thread that never started: what waits in
  // its buffer is read first and handled as the thread would (stored or counted), and what is
  // sent later is refused rather than left there unread.
  void closePort();
  // The MIB store that names generic traps' bindings; set before the thread starts.
  void setStore(const _MIB_LIST* store) { processor_.setStore(store); }
  // Reading the trap port.
  bool ready() const override { return listening_.load(); }

  // Handles one received message as the thread does (public for the tests of the rules); a
  // generic trap is handed on whole, leaving `message` empty.
  void handle(snmp::SnmpPdu& message, std::int64_t receivedAt);
  // The traps the action queue refused so far, before or after they were decoded.
  std::uint64_t droppedTraps() const { return processor_.droppedTraps(); }
  // The traps the session's receive queue dropped and this thread counted so far.
  std::uint64_t droppedDatagrams() const { return sessionDrops_.total(); }

 protected:
  int run() override;

 private:
  // Decodes and hands on a run of received datagrams, dropping those that would find the
  // action queue full.
  void handleBatch(std::deque<snmp::SnmpDatagram>& batch);
  // Counts a message of another type than Trap-PDU, one line per version and type.
  void refuse(const snmp::SnmpPdu& message);
  // At the stop, once the session no longer reads: what it still holds is handled like the
  // rest, so that nothing it read goes without being stored or counted.
  void drainAtStop(std::deque<snmp::SnmpDatagram>& batch);
  // Adds what the session dropped, and the empty datagrams it set aside, since the last call
  // to the drop reports.
  void countSessionDrops();
  // Once the session no longer reads (its thread stopped or never started): reads and handles
  // what waits in the port's buffer, tells the last drops, and closes the port.
  void closeSession(std::deque<snmp::SnmpDatagram>& batch);

  const QwrxConfig& config_;
  const ReceiverLog& log_;
  const PacingClock& clock_;
  ActionQueue& queue_;
  TrapProcessor processor_;
  std::optional<snmp::SnmpSession> session_;  // ended (its sockets closed) when reading stops
  // Declared after the session, whose socket one of them reads: they go first.
  DropReport sessionDrops_;
  DropReport kernelDrops_;
  DropReport forwarded_;
  DropReport unreadable_;
  DropReport snmpv3_;
  std::map<std::pair<int, int>, std::unique_ptr<DropReport>> unaccepted_;
  std::uint64_t sessionDropsSeen_ = 0;
  std::uint64_t emptySeen_ = 0;
  std::uint16_t port_ = 0;  // bound by openPort()
  std::atomic<bool> listening_{false};
};

}  // namespace cvd::receiver
