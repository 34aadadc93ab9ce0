// DbAction: takes the action items in queue order, writes their rows (generic traps that wait
// together go in with one transaction), lets the alert rules see each stored item and hands it
// on to the viewers. A database locked by another connection is waited for and the item
// tried again; any other failed statement costs one reconnection and one retry; an item that
// fails again is logged and dropped. A database that cannot be reached (a server restarting or
// down, at start or later) is tried again with growing waits while the queue holds what
// arrives; the thread ends only when it stays out of reach for the whole wait.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "db/odbc/database.h"
#include "mib/store/mib_records.h"
#include "receiver/core/action_queue.h"
#include "receiver/core/pacing_clock.h"
#include "receiver/core/receiver_log.h"
#include "receiver/core/trap_insert.h"
#include "receiver/core/trapsink.h"
#include "receiver/core/worker_thread.h"

namespace cvd::receiver {

// Generic traps taken from the queue together are stored in one transaction of at most this
// many rows. A PostgreSQL server costs a round trip and a plan per run, and takes a run as
// one statement however long: its runs are longer.
inline constexpr std::size_t kTrapRunLimit = 256;
inline constexpr std::size_t kServerTrapRunLimit = 1024;

// How long the thread waits for a database it cannot reach: it tries again after the first
// wait, doubles the wait after each failed attempt up to the longest, and gives up once
// `giveUpAfter` has passed since the first failed attempt.
struct ReconnectPolicy {
  std::chrono::milliseconds firstWait{500};
  std::chrono::milliseconds longestWait{std::chrono::seconds(30)};
  std::chrono::milliseconds giveUpAfter{std::chrono::minutes(5)};
};

// Where the stored items go next, and how a lost database is waited for. Empty functions do
// nothing (and forward refuses).
struct DbActionHooks {
  // Loads the alert rules once the connection is open.
  std::function<void(db::Connection&)> loadRules;
  // Runs before each item is stored: reloads the rules when the consoles changed them.
  std::function<void(db::Connection&)> checkRules;
  // Runs the alert rules on an item whose row was stored.
  std::function<void(const ActionItem&)> afterInsert;
  // Takes a stored item for the viewers; false leaves it to be freed.
  std::function<bool(std::unique_ptr<ActionItem>&)> forward;
  // True while anybody takes what forward is given (a viewer is registered); empty: always.
  // When false, no viewers' copy is made and nothing is forwarded.
  std::function<bool()> forwarding;
  // The waits for a database that cannot be reached (tests shorten them).
  ReconnectPolicy reconnect;
};

// The copy of a generic trap that the viewers receive: its bindings replaced by one binding
// "0.0" holding the bindings' text.
snmp::SnmpPdu MakeForwardCopy(const snmp::SnmpPdu& received, const std::string& varbindsText);

class DbActionThread : public WorkerThread {
 public:
  DbActionThread(const QwrxConfig& config, const ReceiverLog& log, ActionQueue& queue,
                 const PacingClock& clock, const _MIB_LIST* store, DbActionHooks hooks = {})
      : WorkerThread("DbAction"),
        config_(config),
        log_(log),
        queue_(queue),
        clock_(clock),
        store_(store),
        hooks_(std::move(hooks)) {}
  ~DbActionThread() override { stopAndJoin(); }

 protected:
  int run() override;
  void wake() override { queue_.wake(); }

 private:
  struct SystemCacheEntry {
    std::string systemName;
    std::string ipAddress;
  };

  // Opens the connection once: 2000, or 2007 after logging "Init Db Failed" (and the
  // driver's reason when `withReason`).
  int initDb(bool withReason);
  // Opens the connection, trying again with back-off while the database cannot be reached.
  // False when it stayed out of reach for the policy's whole wait, or the thread is stopped.
  bool connectWithBackOff();
  void closeDb();
  // Waits `wait`, or less when the thread is asked to stop; says whether it still runs.
  bool pause(std::chrono::milliseconds wait) const;
  void loadSystemCache();
  const SystemCacheEntry* findSystem(const std::string& name) const;
  // Stores one item: 2000 or 2008.
  int processItem(ActionItem& item);
  // Gives a generic trap its bindings' text, its enterprise's name and, when the stored items
  // are forwarded, the viewers' copy.
  void completeGenericTrap(ActionItem& item, TrapRecord& trap) const;
  // Whether stored items go to the viewers now; asked once per stored run.
  bool forwarding() const;
  // Stores a run of generic traps inside the caller's transaction: 2000 or 2008.
  int insertGenericTraps(std::span<std::unique_ptr<ActionItem>> items);
  // Lets the alert rules see a stored generic trap or event.
  void runRules(const ActionItem& item);
  // Stores one item, or several generic traps in one transaction, and hands each stored item
  // to the rules and the viewers. False when the database cannot be reached again.
  bool storeRun(std::span<std::unique_ptr<ActionItem>> items);
  // Processes the item, reconnecting and retrying once after a failed statement. False when
  // the database cannot be reached again.
  bool storeWithRetry(std::unique_ptr<ActionItem>& item);
  // Waits `wait` (doubled for the next time) while the database is locked; false, with the
  // item logged as dropped, when the thread is asked to stop meanwhile.
  bool waitWhileBusy(std::chrono::milliseconds& wait);

  const QwrxConfig& config_;
  const ReceiverLog& log_;
  ActionQueue& queue_;
  const PacingClock& clock_;
  const _MIB_LIST* store_;
  DbActionHooks hooks_;
  std::unique_ptr<db::Environment> environment_;
  std::unique_ptr<db::Connection> connection_;
  std::unique_ptr<TrapInsert> trapInsert_;  // prepared on connection_, made again with it
  std::vector<SystemCacheEntry> systemCache_;
  bool forwarding_ = false;  // forwarding() for the run being stored
};

}  // namespace cvd::receiver
