#include "receiver/core/db_action_thread.h"

#include <strings.h>
#include <algorithm>
#include <chrono>
#include <span>
#include <thread>

#include "receiver/core/event_writer.h"

namespace cvd::receiver {

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kLoginTimeout = std::chrono::seconds(30);
constexpr auto kQueuePoll = std::chrono::milliseconds(30);

// processItem's result for an item refused only because the database was busy.
constexpr int kStatusDbBusy = -1;
// Waits between the tries of an item while the database is busy: from the first, doubling up
// to the last.
constexpr auto kBusyFirstWait = std::chrono::milliseconds(100);
constexpr auto kBusyLongestWait = std::chrono::seconds(2);
// How often a wait looks whether the thread is asked to stop, and the stall watch whether a
// call has taken too long.
constexpr auto kStopCheck = std::chrono::milliseconds(20);
constexpr auto kStallCheck = std::chrono::milliseconds(250);

bool IsBusy(const std::exception& error) {
  const auto* dbError = dynamic_cast<const db::DbError*>(&error);
  return dbError != nullptr && IsWorthWaitingFor(*dbError);
}

bool IsGenericTrap(const ActionItem& item) {
  return item.kind == kItemGenericTrap && std::holds_alternative<TrapRecord>(item.record);
}

// The cached address of a known computer becomes the item's agent address; a cached address
// that is empty or not dotted leaves the received one.
void TakeCachedAddress(const std::string& address, snmp::SnmpPdu& pdu) {
  snmp::SnmpIpAddress parsed;
  try {
    snmp::ParseIpv4Text(address, parsed);
  } catch (...) {
    return;
  }
  pdu.agentAddress = parsed;
}

long long Seconds(Clock::duration duration) {
  return std::chrono::duration_cast<std::chrono::seconds>(duration).count();
}

}  // namespace

snmp::SnmpPdu MakeForwardCopy(const snmp::SnmpPdu& received, const std::string& varbindsText) {
  snmp::SnmpPdu copy = received;
  copy.ClearVarbinds();
  snmp::SnmpVarbind text;
  text.SetOid("0.0");
  text.SetSyntax(snmp::kSyntaxOctetString);
  text.SetValue(varbindsText);
  copy.AddVarbind(text);
  return copy;
}

StallWatch::StallWatch(const ReceiverLog& log, std::chrono::milliseconds stallAfter)
    : log_(log), stallAfter_(stallAfter), thread_([this] { return check(); }) {}

void StallWatch::begin() {
  std::lock_guard lock(mutex_);
  since_ = Clock::now();
  busy_ = true;
}

void StallWatch::end() {
  std::unique_lock lock(mutex_);
  busy_ = false;
  if (!told_) return;
  told_ = false;
  const long long seconds = Seconds(Clock::now() - since_);
  lock.unlock();
  log_.write(LogWhen::Always, kTagEvtAction, 515,
             StringPrintf("The database answers again, after %lld s.\n", seconds));
}

PeriodicThread::TimePoint StallWatch::check() {
  const auto now = Clock::now();
  const auto next = now + std::min<Clock::duration>(kStallCheck, stallAfter_);
  std::unique_lock lock(mutex_);
  if (!busy_ || told_ || now - since_ < stallAfter_) return next;
  told_ = true;
  const long long seconds = Seconds(now - since_);
  lock.unlock();
  log_.write(LogWhen::Always, kTagEvtAction, 510,
             StringPrintf("The database has not answered for %lld s; what arrives waits in the "
                          "queue.\n",
                          seconds));
  return next;
}

DbActionThread::DbActionThread(const QwrxConfig& config, const ReceiverLog& log, ActionQueue& queue,
                               const PacingClock& clock, DbActionHooks hooks)
    : WorkerThread("DbAction"),
      config_(config),
      log_(log),
      queue_(queue),
      clock_(clock),
      hooks_(std::move(hooks)),
      reconnects_(log, kTagEvtAction, 472,
                  "Failed to insert trap in db, reiniting connection (%llu times).\n"),
      refused_(log, kTagEvtAction, 468, "DB Access failed. Dropped %llu items.\n"),
      droppedAtStop_(log, kTagEvtAction, 494, "Dropped %llu items at the stop: not stored.\n"),
      unconfirmedAtStop_(log, kTagEvtAction, 495,
                         "Not confirmed at the stop: %llu items sent to the database, which may "
                         "still have stored them.\n") {}

int DbActionThread::initDb(bool tell) {
  try {
    environment_ = std::make_unique<db::Environment>();
    connection_ = std::make_unique<db::Connection>(*environment_, config_.dbName, kLoginTimeout);
    if (connection_->engine() == db::Engine::PostgreSQL) {
      // Every statement of this connection is cancelled on the server when it runs longer.
      connection_->execute(
          StringPrintf("SET statement_timeout = %lld",
                       static_cast<long long>(
                           std::chrono::milliseconds(hooks_.waits.statementTimeout).count())));
    }
    trapInsert_ = std::make_unique<TrapInsert>(*connection_);
  } catch (const db::DbError& error) {
    closeDb();
    if (tell) {
      log_.write(LogWhen::Always, kTagEvtAction, 300, "Init Db Failed\n");
      log_.write(LogWhen::Warning, kTagEvtAction, 301, StringPrintf("%s\n", error.what()));
    }
    return kStatusDbConnectFailed;
  }
  return kStatusSuccess;
}

bool DbActionThread::connectWithBackOff() {
  const DatabaseWaits& waits = hooks_.waits;
  const std::uint64_t refusedBefore = queue_.refusedTotal();
  auto nextStillDown = Clock::now() + waits.stillDownLine;
  std::chrono::milliseconds wait = waits.firstWait;
  bool last = false;
  // "Init Db Failed" and the driver's reason are told once per outage; then each attempt
  // while the waits grow, and once they are at the longest, one line now and then.
  for (int attempt = 1;; ++attempt) {
    if (initDb(attempt == 1) == kStatusSuccess) {
      if (attempt > 1) {
        log_.write(LogWhen::Always, kTagEvtAction, 304,
                   StringPrintf("Connected to the database again (attempt %d).\n", attempt));
      }
      return true;
    }
    if (last || !running()) return false;
    if (wait < waits.longestWait) {
      log_.write(LogWhen::Always, kTagEvtAction, 302,
                 StringPrintf("Database not reachable; connecting again in %lld ms (attempt %d).\n",
                              static_cast<long long>(wait.count()), attempt + 1));
    } else if (Clock::now() >= nextStillDown) {
      nextStillDown += waits.stillDownLine;
      const unsigned long long dropped = queue_.refusedTotal() - refusedBefore;
      log_.write(LogWhen::Always, kTagEvtAction, 303,
                 StringPrintf("The database is still not reachable (attempt %d); %llu items "
                              "dropped since it was lost.\n",
                              attempt, dropped));
    }
    // A stop ends the wait, not the outage: a database back meanwhile is tried once more at
    // once, so that what waits is stored within the stop's bound and not counted as lost.
    last = !pause(wait);
    wait = std::min(wait * 2, waits.longestWait);
  }
}

bool DbActionThread::pause(std::chrono::milliseconds wait) const {
  // A wait of the thread's own (for a lock, for the next attempt) is no stall of the server.
  if (stalls_ != nullptr) stalls_->end();
  const auto until = Clock::now() + wait;
  while (running()) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
    if (left.count() <= 0) break;
    std::this_thread::sleep_for(std::min<std::chrono::milliseconds>(kStopCheck, left));
  }
  if (stalls_ != nullptr) stalls_->begin();
  return running();
}

void DbActionThread::closeDb() {
  trapInsert_.reset();  // its statements belong to the connection
  connection_.reset();
  environment_.reset();
}

void DbActionThread::loadSystemCache() {
  try {
    for (const db::Row& row :
         connection_->query("SELECT System_Name, IP_Address FROM System_Table")) {
      systemCache_.insert(systemCache_.begin(),
                          {row.text(0).substr(0, 255), row.text(1).substr(0, 31)});
    }
  } catch (const db::DbError&) {
    // What was read stays; the rest is learned as the computers report.
  }
}

const DbActionThread::SystemCacheEntry* DbActionThread::findSystem(const std::string& name) const {
  for (const SystemCacheEntry& entry : systemCache_) {
    if (strcasecmp(entry.systemName.c_str(), name.c_str()) == 0) return &entry;
  }
  return nullptr;
}

int DbActionThread::processItem(ActionItem& item, std::string& failures) {
  if (log_.enabled(LogWhen::Trace)) {
    log_.write(LogWhen::Trace, kTagEvtAction, 400,
               StringPrintf("Enter QwacInsertNProcessTrap()...TrapID: %d\n", item.kind));
  }
  std::int64_t now = clock_.now();
  EventWriter writer(*connection_, *trapInsert_, log_);
  int result = kStatusSuccess;
  if (auto* trap = std::get_if<TrapRecord>(&item.record); trap && item.kind == kItemGenericTrap) {
    completeGenericTrap(item, *trap);
    result = writer.insertGenericTrap(*trap, now);
  } else if (auto* system = std::get_if<SysInfoRecord>(&item.record)) {
    const std::string agent = item.pdu.agentAddress.ToText();
    system->logTicks = static_cast<std::int32_t>(now);
    if (const SystemCacheEntry* known = findSystem(system->systemName)) {
      TakeCachedAddress(known->ipAddress, item.pdu);
      writer.insertSysInfo(true, *system);
    } else {
      systemCache_.insert(systemCache_.begin(), {system->systemName, agent});
      writer.insertSysInfo(false, *system);
    }
    result = writer.insertModuleTableRecord(system->systemName);
  } else if (auto* event = std::get_if<WinEventRecord>(&item.record)) {
    const std::string agent = item.pdu.agentAddress.ToText();
    event->logTicks = static_cast<std::int32_t>(now);
    if (const SystemCacheEntry* known = findSystem(event->computer)) {
      TakeCachedAddress(known->ipAddress, item.pdu);
    } else if (writer.insertNewSystem(event->computer, now) == kStatusSuccess) {
      systemCache_.insert(systemCache_.begin(), {event->computer, agent});
    }
    writer.insertModuleTableRecord(event->computer);
    result = writer.insertWinEvent(*event);
  }
  log_.write(LogWhen::Trace, kTagEvtAction, 440, "Exit QwacInsertNProcessTrap().\n");
  failures = writer.failures();
  if (result != kStatusSuccess && writer.sawBusy()) return kStatusDbBusy;
  return result;
}

void DbActionThread::completeGenericTrap(ActionItem& item, const TrapRecord& trap) const {
  if (forwarding_) item.pdu = MakeForwardCopy(item.pdu, trap.varbindsText);
}

bool DbActionThread::forwarding() const {
  return hooks_.forward && (!hooks_.forwarding || hooks_.forwarding());
}

int DbActionThread::insertGenericTraps(std::span<std::unique_ptr<ActionItem>> items,
                                       std::string& failures) {
  std::vector<const TrapRecord*> records;
  records.reserve(items.size());
  for (auto& item : items) {
    auto& trap = std::get<TrapRecord>(item->record);
    completeGenericTrap(*item, trap);
    records.push_back(&trap);
  }
  EventWriter writer(*connection_, *trapInsert_, log_);
  const int result = writer.insertGenericTraps(records, clock_.now());
  failures = writer.failures();
  return result;
}

void DbActionThread::runRules(const ActionItem& item) {
  bool stored = std::holds_alternative<WinEventRecord>(item.record) || IsGenericTrap(item);
  if (stored && hooks_.afterInsert) hooks_.afterInsert(item);
}

void DbActionThread::afterStored(std::unique_ptr<ActionItem>& item) {
  try {
    runRules(*item);
  } catch (const std::exception& error) {
    log_.write(LogWhen::Warning, kTagEvtAction, 484, StringPrintf("%s\n", error.what()));
    return;
  }
  if (forwarding_) hooks_.forward(item);
}

bool DbActionThread::takeHeld(std::vector<std::unique_ptr<ActionItem>>& items, std::size_t most) {
  std::lock_guard lock(heldMutex_);
  if (leftBehind()) return false;
  const std::size_t before = items.size();
  queue_.takeWaiting(items, most);
  held_ += items.size() - before;
  return true;
}

bool DbActionThread::settle(std::size_t count, DropReport* report, bool* told) {
  std::lock_guard lock(heldMutex_);
  if (leftBehind()) return false;
  held_ -= count;
  const bool wrote = report != nullptr && report->add(count);
  if (told != nullptr) *told = wrote;
  return true;
}

bool DbActionThread::send(std::size_t count) {
  std::lock_guard lock(heldMutex_);
  if (leftBehind()) return false;
  sent_ += count;
  return true;
}

bool DbActionThread::answered(std::size_t count, bool stored) {
  std::lock_guard lock(heldMutex_);
  if (leftBehind()) return false;
  sent_ -= count;
  if (stored) held_ -= count;
  return true;
}

bool DbActionThread::storeRun(std::span<std::unique_ptr<ActionItem>> items) {
  if (hooks_.checkRules) hooks_.checkRules(*connection_);
  if (leftBehind()) return false;
  forwarding_ = forwarding();
  if (items.size() == 1) return storeWithRetry(items[0]);
  // Several generic traps at once: their rows go in with one commit, and only then do the
  // rules and the viewers see them. Should any statement fail, nothing of the run stays and
  // each item is stored on its own, with the reconnection and retry of a single item.
  int result = kStatusSuccess;
  bool sent = false;
  try {
    db::Transaction transaction(*connection_);
    std::string failures;
    result = insertGenericTraps(items, failures);
    // Only the commit stores the run: a run the stop has counted while its statement did not
    // come back is not committed, and one in its commit counts as not confirmed.
    if (result == kStatusSuccess) {
      sent = send(items.size());
      if (sent) transaction.commit();
    }
  } catch (const std::exception&) {
    result = kStatusDbStatementFailed;
  }
  const bool committed = sent && result == kStatusSuccess;
  if (sent && !answered(items.size(), committed)) return false;
  if (sent && answerSeam_) answerSeam_();
  if (leftBehind()) return false;
  if (!committed) {
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (storeWithRetry(items[i])) continue;
      settle(items.size() - i - 1, &droppedAtStop_);
      return false;
    }
    return true;
  }
  reconnectedForFailure_ = false;
  for (auto& item : items) afterStored(item);
  return true;
}

bool DbActionThread::waitWhileBusy(std::chrono::milliseconds& wait) {
  if (wait == kBusyFirstWait) {
    log_.write(LogWhen::Always, kTagEvtAction, 490,
               "The database is locked by another connection; waiting to store the item.\n");
  }
  const bool still = pause(wait);
  wait = std::min<std::chrono::milliseconds>(wait * 2, kBusyLongestWait);
  return still;
}

bool DbActionThread::storeWithRetry(std::unique_ptr<ActionItem>& item) {
  std::chrono::milliseconds busyWait = kBusyFirstWait;
  // A connection made again for an earlier item that then failed too, with nothing stored on
  // it since, counts as this item's reconnection: a database that refuses every item costs
  // one statement per item, not a reconnection each.
  for (bool reconnected = reconnectedForFailure_;;) {
    int result = kStatusSuccess;
    std::string failures;
    // Each statement of a single item commits by itself.
    if (!send(1)) return false;
    try {
      result = processItem(*item, failures);
    } catch (const std::exception& error) {
      failures += StringPrintf("%s\n", error.what());
      result = IsBusy(error) ? kStatusDbBusy : kStatusDbStatementFailed;
    }
    if (!answered(1, result == kStatusSuccess)) return false;
    if (answerSeam_) answerSeam_();
    if (result == kStatusDbBusy) {
      // A busy database is waited for and the item tried again, however long: nothing is
      // lost to it. Only a stop ends the wait: the item is counted, and so is the rest, without
      // a statement each that would wait out the lock again.
      if (waitWhileBusy(busyWait)) continue;
      settle(1, &droppedAtStop_);
      return false;
    }
    if (result == kStatusSuccess) {
      if (leftBehind()) return false;
      reconnectedForFailure_ = false;
      afterStored(item);
      return true;
    }
    if (result != kStatusDbStatementFailed) return settle(1);
    // What the database said is written at the rate of the counts below, so that a database
    // that refuses every item costs no lines per item.
    auto tell = [&](int line) {
      log_.write(LogWhen::Always, kTagEvtAction, line, failures);
      if (auto* event = std::get_if<WinEventRecord>(&item->record)) {
        log_.write(
            LogWhen::Always, kTagEvtAction, 460,
            StringPrintf("DbError. Computer: %s, EvtType: %s, LogType: %s, Source: %s\nDescr: %s\n",
                         event->computer.c_str(), EventTypeName(event->eventType),
                         LogTypeName(event->logType), event->source.c_str(),
                         event->description.value_or("").c_str()));
      }
    };
    if (reconnected) {
      // The database answers but refuses this item: drop it, keep serving the others.
      bool told = false;
      if (!settle(1, &refused_, &told)) return false;
      if (told) tell(469);
      return true;
    }
    if (reconnects_.add()) tell(473);
    closeDb();
    if (!connectWithBackOff()) {
      // Only a stop ends the wait for the database: the item is counted with the rest.
      settle(1, &droppedAtStop_);
      return false;
    }
    reconnected = true;
    reconnectedForFailure_ = true;
  }
}

bool DbActionThread::storeBatch(std::vector<std::unique_ptr<ActionItem>>& batch) {
  for (std::size_t first = 0; first < batch.size();) {
    std::size_t end = first + 1;
    while (end < batch.size() && IsGenericTrap(*batch[first]) && IsGenericTrap(*batch[end])) ++end;
    if (!storeRun(std::span(batch).subspan(first, end - first))) {
      settle(batch.size() - end, &droppedAtStop_);
      return false;
    }
    first = end;
  }
  return true;
}

void DbActionThread::drainAtStop(bool connected) {
  // The producers have stopped: what waits is stored for a little while, then counted.
  std::vector<std::unique_ptr<ActionItem>> batch;
  const auto until = stopRequested_.load() + hooks_.waits.drainAtStop;
  while (connected && Clock::now() < until) {
    batch.clear();
    if (!takeHeld(batch, batchLimit_)) return;
    if (batch.empty()) break;
    connected = storeBatch(batch);
    queue_.giveBack(batch);
  }
  queue_.setAccepting(false);
  batch.clear();
  if (takeHeld(batch, SIZE_MAX)) settle(batch.size(), &droppedAtStop_);
}

void DbActionThread::stopping() {
  Clock::time_point none{};
  stopRequested_.compare_exchange_strong(none, Clock::now());
}

void DbActionThread::wake() { queue_.wake(); }

bool DbActionThread::stopWithin() {
  requestStop();
  const DatabaseWaits& waits = hooks_.waits;
  if (joinUntil(stopRequested_.load() + waits.drainAtStop + waits.stopMargin)) return true;
  std::vector<std::unique_ptr<ActionItem>> waiting;
  {
    std::lock_guard lock(heldMutex_);
    leftBehind_.store(true);
    queue_.setAccepting(false);
    queue_.takeWaiting(waiting, SIZE_MAX);
    droppedAtStop_.add(held_ - sent_ + waiting.size());
    unconfirmedAtStop_.add(sent_);
    held_ = 0;
    sent_ = 0;
  }
  log_.write(LogWhen::Always, kTagEvtAction, 496,
             "The database has not answered by the end of the stop; DbAction is left in its "
             "call.\n");
  if (hooks_.stopped) hooks_.stopped();
  leave();
  return false;
}

int DbActionThread::run() {
  // The queue takes items from the start: a server that is down when the receiver starts is
  // waited for like one lost later, while the queue holds what arrives.
  queue_.setAccepting(true);
  log_.write(LogWhen::Always, kTagEvtAction, 500, "Started DB Action Thread...\n");
  bool connected = connectWithBackOff();
  if (connected) connected = serve();
  drainAtStop(connected);
  if (hooks_.stopped && !leftBehind()) hooks_.stopped();
  systemCache_.clear();
  closeDb();
  for (DropReport* report : {&reconnects_, &refused_, &droppedAtStop_, &unconfirmedAtStop_})
    report->flush();
  return kStatusSuccess;
}

bool DbActionThread::serve() {
  if (leftBehind()) return false;  // connected only after the stop had left the thread
  StallWatch stalls(log_, hooks_.waits.stallAfter);
  stalls_ = &stalls;
  stalls.begin();
  if (hooks_.loadRules) hooks_.loadRules(*connection_);
  loadSystemCache();
  stalls.end();
  connected_.store(true);
  log_.write(LogWhen::Always, kTagEvtAction, 501, "DB Action Thread connected to the database.\n");
  std::vector<std::unique_ptr<ActionItem>> batch;
  batchLimit_ =
      connection_->engine() == db::Engine::PostgreSQL ? kServerTrapRunLimit : kTrapRunLimit;
  bool connected = true;
  while (running()) {
    batch.clear();
    if (!queue_.waitForItems(kQueuePoll) || !takeHeld(batch, batchLimit_) || batch.empty())
      continue;
    stalls.begin();
    connected = storeBatch(batch);
    stalls.end();
    queue_.giveBack(batch);
    if (!connected) break;
  }
  stalls_ = nullptr;
  return connected;
}

}  // namespace cvd::receiver
