// The parts of the receiver's run that live in libraries of their own: the MIB store with the
// trap definitions it writes, the syslog thread and the supervising thread's jobs. The
// library's exports plug them in, so the run itself builds on none of them.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

#include "mib/store/mib_records.h"
#include "receiver/core/action_queue.h"
#include "receiver/core/pacing_clock.h"
#include "receiver/core/receiver_log.h"
#include "receiver/core/trapsink.h"
#include "receiver/core/worker_thread.h"

namespace cvd::receiver {

// What the supervising thread runs between its five-second sleeps.
class SupervisionJobs {
 public:
  virtual ~SupervisionJobs() = default;
  // Called once, when the supervision begins.
  virtual void start(std::int64_t now) = 0;
  // Called at each supervision pass while the receiver runs.
  virtual void runDue(std::int64_t now) = 0;
};

// Waits `wait`, or less when the receiver stops meanwhile: false once it stops.
using StopWait = std::function<bool(std::chrono::milliseconds wait)>;

// Set before Receiver::run(); an empty function leaves its part out of the run.
struct RunHooks {
  // Loads the MIB store on the trap side: 2000, or 2001 when it cannot be loaded. Touches no
  // database: the start never waits for one.
  std::function<int(const QwrxConfig&, const ReceiverLog&, std::unique_ptr<_MIB_LIST>& store)>
      loadMibs;
  // Writes the store's trap definitions into the database, on the supervising jobs' thread from
  // the start on: a database that cannot be reached or is locked is waited for, until every
  // definition is written or `wait` says the receiver stops.
  std::function<void(const QwrxConfig&, const _MIB_LIST&, const ReceiverLog&, const StopWait& wait)>
      writeTrapDefinitions;
  // Makes the syslog thread of one run; it feeds that run's action queue.
  std::function<std::unique_ptr<WorkerThread>(const QwrxConfig&, const ReceiverLog&, ActionQueue&,
                                              const PacingClock&)>
      makeSyslogThread;
  // Makes the supervising thread's jobs, afresh for each run.
  std::function<std::unique_ptr<SupervisionJobs>(const QwrxConfig&, const ReceiverLog&)>
      makeSupervisionJobs;
};

}  // namespace cvd::receiver
