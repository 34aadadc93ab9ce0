// RxTraps: listens on the trap port, accepts SNMPv1 Trap-PDUs only and hands each to the
// trap processing; agent traps go the agent path when the event side is on, all others the
// generic path when the trap side is on.
#pragma once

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
  TrapThread(const QwrxConfig& config, const ReceiverLog& log, ActionQueue& queue,
             const PacingClock& clock)
      : WorkerThread("RxTraps"),
        config_(config),
        log_(log),
        clock_(clock),
        processor_(log, queue) {}
  ~TrapThread() override { stopAndJoin(); }

  // Handles one received message as the thread does (public for the tests of the rules).
  void handle(snmp::SnmpPdu& message, std::int64_t receivedAt);
  // The traps the action queue refused so far.
  std::uint64_t droppedTraps() const { return processor_.droppedTraps(); }

 protected:
  int run() override;
  void wake() override { session_.AbortReceive(); }

 private:
  const QwrxConfig& config_;
  const ReceiverLog& log_;
  const PacingClock& clock_;
  TrapProcessor processor_;
  snmp::SnmpSession session_;
};

}  // namespace cvd::receiver
