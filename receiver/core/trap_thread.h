// RxTraps: listens on the trap port, accepts SNMPv1 Trap-PDUs only and hands each to the
// trap processing; agent traps go the agent path when the event side is on, all others the
// generic path when the trap side is on.
#pragma once

#include <deque>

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
  // them in this thread's hands) to be decoded; more are dropped and told.
  TrapThread(const QwrxConfig& config, const ReceiverLog& log, ActionQueue& queue,
             const PacingClock& clock, std::size_t datagramBound = snmp::kDatagramQueueBound)
      : WorkerThread("RxTraps"),
        config_(config),
        log_(log),
        clock_(clock),
        queue_(queue),
        processor_(log, queue),
        session_(datagramBound),
        socketDrops_(log, kTagRxTraps, 120,
                     "Dropped %llu traps: the receive queue of the trap port is full.\n") {}
  ~TrapThread() override { stopAndJoin(); }

  // Handles one received message as the thread does (public for the tests of the rules); a
  // generic trap is handed on whole, leaving `message` empty.
  void handle(snmp::SnmpPdu& message, std::int64_t receivedAt);
  // The traps the action queue refused so far.
  std::uint64_t droppedTraps() const { return processor_.droppedTraps(); }
  // The traps the session's receive queue dropped and this thread counted so far.
  std::uint64_t droppedDatagrams() const { return socketDrops_.total(); }

 protected:
  int run() override;
  void wake() override { session_.AbortReceive(); }

 private:
  // Decodes and hands on a run of received datagrams, dropping those that would find the
  // action queue full.
  void handleBatch(std::deque<snmp::SnmpDatagram>& batch);
  // Adds what the session dropped since the last call to the drop report.
  void countSessionDrops();

  const QwrxConfig& config_;
  const ReceiverLog& log_;
  const PacingClock& clock_;
  const ActionQueue& queue_;
  TrapProcessor processor_;
  snmp::SnmpSession session_;
  DropReport socketDrops_;
  std::uint64_t sessionDropsSeen_ = 0;
};

}  // namespace cvd::receiver
