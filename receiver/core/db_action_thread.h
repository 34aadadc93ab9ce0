// DbAction: takes the action items in queue order, writes their rows (generic traps that wait
// together go in with one transaction), lets the alert rules see each stored item and hands it
// on to the viewers. A database that is busy (locked by another connection, or slower than the
// statement time-out) is waited for and the item tried again; any other failed statement
// costs one reconnection and one retry; an item that fails again is dropped and counted. A
// database that cannot be reached (a server restarting or down, at start or later) is tried
// again with growing waits for as long as the receiver runs, while the queue holds what
// arrives, before the first connection as after. A statement that does not answer for a
// while (a stalled server) is told when the stall begins and when it ends. At the stop, what
// waits in the queue is stored for a little while and the rest counted; a thread still inside
// a call the database does not answer by the end of the stop's wait is left there, and what it
// holds is counted in its place: what it never sent as not stored, what it had sent in a call
// that may still store it as not confirmed.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "db/odbc/database.h"
#include "receiver/core/action_queue.h"
#include "receiver/core/drop_report.h"
#include "receiver/core/pacing_clock.h"
#include "receiver/core/periodic_thread.h"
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

// The thread's waits for its database (tests shorten them).
struct DatabaseWaits {
  // A database that cannot be reached is tried again after the first wait, the wait doubling
  // after each failed attempt up to the longest, where it stays for as long as it takes.
  std::chrono::milliseconds firstWait{500};
  std::chrono::milliseconds longestWait{std::chrono::seconds(30)};
  // Once the waits are at the longest: one line this often that the database is still out
  // of reach, with what the queue refused since it was lost.
  std::chrono::milliseconds stillDownLine{std::chrono::minutes(5)};
  // A server that has not answered a statement for this long is told as stalled.
  std::chrono::milliseconds stallAfter{std::chrono::seconds(10)};
  // A statement the server has not finished after this long is cancelled there, and the item
  // waited for and tried again (a server's engine only: SQLite waits on its data source's
  // busy time-out).
  std::chrono::seconds statementTimeout{30};
  // At the stop: how long what waits in the queue is still stored before the rest is counted,
  // from the stop request on.
  std::chrono::milliseconds drainAtStop{std::chrono::seconds(5)};
  // ...and how much longer the stop waits for the thread to end before it leaves it in its
  // call and counts what it holds.
  std::chrono::milliseconds stopMargin{std::chrono::seconds(1)};
};

// Where the stored items go next, and how the database is waited for. Empty functions do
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
  // Runs once the thread has stored what it could at the stop (the alert actions that still
  // wait are counted then).
  std::function<void()> stopped;
  DatabaseWaits waits;
};

// The copy of a generic trap that the viewers receive: its bindings replaced by one binding
// "0.0" holding the bindings' text.
snmp::SnmpPdu MakeForwardCopy(const snmp::SnmpPdu& received, const std::string& varbindsText);

// Tells a stall of the database: a call that has not come back after a while is written once
// when that time has passed, and once more when it comes back.
class StallWatch {
 public:
  StallWatch(const ReceiverLog& log, std::chrono::milliseconds stallAfter);

  // Around each call to the database.
  void begin();
  void end();

 private:
  // Writes the line of a stall that has lasted long enough; when to look again.
  PeriodicThread::TimePoint check();

  const ReceiverLog& log_;
  const std::chrono::milliseconds stallAfter_;
  std::mutex mutex_;
  std::chrono::steady_clock::time_point since_{};
  bool busy_ = false;
  bool told_ = false;
  PeriodicThread thread_;  // last: it runs check() from its start
};

class DbActionThread : public WorkerThread {
 public:
  using Clock = std::chrono::steady_clock;

  DbActionThread(const QwrxConfig& config, const ReceiverLog& log, ActionQueue& queue,
                 const PacingClock& clock, DbActionHooks hooks = {});
  ~DbActionThread() override { stopAndJoin(); }

  // Connected, with the rules and the system cache loaded. The queue takes items from the
  // thread's start, connected or not.
  bool ready() const override { return connected_.load(); }

  // The stop: asks the thread to stop and waits until it has stored what it could and counted
  // the rest, at most drainAtStop and stopMargin. A thread still inside a database call then
  // (a database locked for longer, or a server that does not answer) is left in it: the items
  // it holds and those waiting are counted here (those it sent in the call that did not come
  // back on a line of their own: the database may still store them), the stopped hook runs,
  // and the thread, once its call returns, ends without touching any of them. False when the
  // thread was left: the object (and the queue) must then never be destroyed.
  bool stopWithin();
  // Tests: runs on the thread each time a call that may store items has come back and its
  // answer is taken, before anything else is done with them. Set before the start.
  void setAnswerSeam(std::function<void()> seam) { answerSeam_ = std::move(seam); }

 protected:
  int run() override;
  // The drain's time counts from the first stop request.
  void stopping() override;
  void wake() override;

 private:
  struct SystemCacheEntry {
    std::string systemName;
    std::string ipAddress;
  };

  // Opens the connection once: 2000, or 2007 after logging "Init Db Failed" and the driver's
  // reason when `tell`.
  int initDb(bool tell);
  // Opens the connection, trying again with growing waits for as long as the thread runs; a
  // stop that ends a wait leaves one more attempt. False only when the thread is stopped and
  // that attempt failed too.
  bool connectWithBackOff();
  void closeDb();
  // Waits `wait`, or less when the thread is asked to stop; says whether it still runs.
  bool pause(std::chrono::milliseconds wait) const;
  void loadSystemCache();
  const SystemCacheEntry* findSystem(const std::string& name) const;
  // Stores one item: 2000, 2008, or kStatusDbBusy (see the .cpp).
  int processItem(ActionItem& item, std::string& failures);
  // Gives a generic trap the viewers' copy when the stored items are forwarded (the trap
  // thread made its texts).
  void completeGenericTrap(ActionItem& item, const TrapRecord& trap) const;
  // Whether stored items go to the viewers now; asked once per stored run.
  bool forwarding() const;
  // Stores a run of generic traps inside the caller's transaction: 2000 or 2008.
  int insertGenericTraps(std::span<std::unique_ptr<ActionItem>> items, std::string& failures);
  // Lets the alert rules see a stored generic trap or event.
  void runRules(const ActionItem& item);
  // A stored item goes on: to the alert rules, then to the viewers when they take items.
  void afterStored(std::unique_ptr<ActionItem>& item);

  // What the thread holds, counted so that a stop that leaves the thread counts it in its
  // place, each item once. Moves up to `most` waiting items to `items`: false, moving none,
  // once the stop has left the thread.
  bool takeHeld(std::vector<std::unique_ptr<ActionItem>>& items, std::size_t most);
  // `count` held items leave the thread's hands: stored, or dropped and counted in `report`
  // (`told` says whether its line was written now). False once the stop has left the thread
  // (it counted them): the thread then does nothing more with any item.
  bool settle(std::size_t count, DropReport* report = nullptr, bool* told = nullptr);
  // `count` held items go to the database in a call that may store them (a statement that
  // commits by itself, or the commit of their run): a stop that leaves the thread in that call
  // counts them as not confirmed, since the database may still store them. False, sending
  // nothing, once the stop has left the thread.
  bool send(std::size_t count);
  // The call for `count` items sent has come back: `stored` ones leave the thread's hands in
  // the same step, so that a stop never counts them; the others are held again. False once the
  // stop has left the thread (it counted them).
  bool answered(std::size_t count, bool stored);
  bool leftBehind() const { return leftBehind_.load(); }
  // Stores one item, or several generic traps in one transaction, and hands each stored item
  // to the rules and the viewers. False when the thread was stopped while the database could
  // not be reached: the items of the run not stored are counted as dropped at the stop.
  bool storeRun(std::span<std::unique_ptr<ActionItem>> items);
  // Processes the item, reconnecting and retrying once after a failed statement; an item
  // that fails again is dropped and counted. False as for storeRun (the item is counted).
  bool storeWithRetry(std::unique_ptr<ActionItem>& item);
  // Waits `wait` (doubled for the next time) while the database is busy; false when the
  // thread is asked to stop meanwhile.
  bool waitWhileBusy(std::chrono::milliseconds& wait);
  // Stores the runs of a batch in order; false as for storeRun (the rest of the batch is
  // counted).
  bool storeBatch(std::vector<std::unique_ptr<ActionItem>>& batch);
  // At the stop: stores what waits for a little while, then counts the rest.
  void drainAtStop(bool connected);
  // Once connected: loads the rules and the cache, then stores what the queue brings until
  // the thread is stopped. False when the connection was lost for good (a stop while the
  // database could not be reached).
  bool serve();

  const QwrxConfig& config_;
  const ReceiverLog& log_;
  ActionQueue& queue_;
  const PacingClock& clock_;
  DbActionHooks hooks_;
  std::unique_ptr<db::Environment> environment_;
  std::unique_ptr<db::Connection> connection_;
  std::unique_ptr<TrapInsert> trapInsert_;  // prepared on connection_, made again with it
  std::vector<SystemCacheEntry> systemCache_;
  bool forwarding_ = false;  // forwarding() for the run being stored
  // The connection was made again for an item that then failed, and nothing has been stored
  // on it since: a failing item drops at once instead of costing a reconnection each.
  bool reconnectedForFailure_ = false;
  std::size_t batchLimit_ = kTrapRunLimit;
  StallWatch* stalls_ = nullptr;        // the run's, while the thread stores
  std::atomic<bool> connected_{false};  // ready()
  std::atomic<Clock::time_point> stopRequested_{};
  std::mutex heldMutex_;
  std::size_t held_ = 0;  // taken from the queue, neither stored nor counted yet
  std::size_t sent_ = 0;  // of those, in a call to the database that may store them
  std::atomic<bool> leftBehind_{false};
  DropReport reconnects_;
  DropReport refused_;
  DropReport droppedAtStop_;
  DropReport unconfirmedAtStop_;
  std::function<void()> answerSeam_;
};

}  // namespace cvd::receiver
