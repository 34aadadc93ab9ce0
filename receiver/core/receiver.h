// The receiver's run: configuration, MIB store, the worker threads started in their order and
// spacing, the five-second supervision with log rotation, and the stop.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "mib/store/mib_records.h"
#include "receiver/core/action_queue.h"
#include "receiver/core/db_action_thread.h"
#include "receiver/core/pacing_clock.h"
#include "receiver/core/receiver_log.h"
#include "receiver/core/run_hooks.h"
#include "receiver/core/trapsink.h"

namespace cvd::receiver {

inline constexpr char kLogFileName[] = "trapsinklog.txt";
inline constexpr char kStoreFileName[] = "mymibs.bin";
inline constexpr char kEventSourceName[] = "Marlowen";
inline constexpr std::uint16_t kEventCategory = 3;
inline constexpr std::uint32_t kEventReceiverStarted = 2001;

// Fills hostName and hostAddress (the dotted form of the name's first IPv4 address): 2000,
// 1001 when the name cannot be read, 1003 when it has no address.
int ReadHostIdentity(QwrxConfig& config);

// Loads installDir's store file; null when it cannot be read.
std::unique_ptr<_MIB_LIST> LoadReceiverStore(const QwrxConfig& config, const ReceiverLog& log);

// Writes one entry of the receiver under the source "Marlowen", category 3, with one
// insertion string.
void ReportReceiverEvent(std::uint16_t type, std::uint32_t eventId, const std::string& text);

class Receiver {
 public:
  Receiver(QwrxConfig& config, ReceiverLog& log, PacingClock& clock)
      : config_(config), log_(log), clock_(clock) {}

  // Runs the receiver until it stops: 1000, or 1001, 1003, 1004 when it could not start.
  // An empty installDir is replaced by "." in the caller's buffer.
  int run(char* installDir);
  // Clears the run flag; run() ends within one supervision pass, or, asked while it starts,
  // goes to the stop without starting what is left.
  void requestStop();

  // The MIB store, the syslog thread and the supervising jobs; set before run().
  void setRunHooks(RunHooks hooks) { runHooks_ = std::move(hooks); }
  // Where stored items go next (alert rules, viewers); set before run().
  void setDbActionHooks(DbActionHooks hooks) { hooks_ = std::move(hooks); }
  // The viewer thread, started after the database action thread; set before run().
  void setViewerThread(WorkerThread* viewer) { viewer_ = viewer; }
  // The bound of the action queue (tests make it small); set before run().
  void setActionQueueBound(std::size_t bound) { queueBound_ = bound; }
  // The store loaded by the last run, if any.
  const _MIB_LIST* store() const { return store_.get(); }

 private:
  QwrxConfig& config_;
  ReceiverLog& log_;
  PacingClock& clock_;
  RunHooks runHooks_;
  DbActionHooks hooks_;
  WorkerThread* viewer_ = nullptr;
  std::size_t queueBound_ = kActionQueueBound;
  std::atomic<bool> running_{false};
  // Shared with the trap definitions' writer, which a stop may leave running.
  std::shared_ptr<const _MIB_LIST> store_;
};

}  // namespace cvd::receiver
