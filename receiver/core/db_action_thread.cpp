#include "receiver/core/db_action_thread.h"

#include <strings.h>
#include <algorithm>
#include <chrono>
#include <span>
#include <thread>

#include "mib/store/tree_queries.h"
#include "receiver/core/event_writer.h"
#include "receiver/core/varbind_text.h"

namespace cvd::receiver {

namespace {

constexpr auto kLoginTimeout = std::chrono::seconds(30);
constexpr auto kQueuePoll = std::chrono::milliseconds(30);
constexpr std::size_t kFieldText = 255;

// processItem's result for an item refused only because the database was locked.
constexpr int kStatusDbBusy = -1;
// Waits between the tries of an item while the database is locked: from the first, doubling
// up to the last.
constexpr auto kBusyFirstWait = std::chrono::milliseconds(100);
constexpr auto kBusyLongestWait = std::chrono::seconds(2);
// How often a wait looks whether the thread is asked to stop.
constexpr auto kStopCheck = std::chrono::milliseconds(20);

bool IsBusy(const std::exception& error) {
  const auto* dbError = dynamic_cast<const db::DbError*>(&error);
  return dbError != nullptr && dbError->isBusy();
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

// The enterprise's node name from the store, when it has the node.
void NameEnterprise(TrapRecord& record, const _MIB_LIST* store) {
  if (store == nullptr || !store->root) return;
  if (const mib::MibNode* node = mib::FindNodeGivenOid(record.enterpriseOid, store->root.get())) {
    record.enterpriseName = node->name.substr(0, kFieldText);
  }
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

int DbActionThread::initDb(bool withReason) {
  try {
    environment_ = std::make_unique<db::Environment>();
    connection_ = std::make_unique<db::Connection>(*environment_, config_.dbName, kLoginTimeout);
    trapInsert_ = std::make_unique<TrapInsert>(*connection_);
  } catch (const db::DbError& error) {
    closeDb();
    log_.write(LogWhen::Always, kTagEvtAction, 300, "Init Db Failed\n");
    if (withReason) {
      log_.write(LogWhen::Warning, kTagEvtAction, 301, StringPrintf("%s\n", error.what()));
    }
    return kStatusDbConnectFailed;
  }
  return kStatusSuccess;
}

bool DbActionThread::connectWithBackOff() {
  const ReconnectPolicy& policy = hooks_.reconnect;
  const auto giveUpAt = std::chrono::steady_clock::now() + policy.giveUpAfter;
  std::chrono::milliseconds wait = policy.firstWait;
  // The driver's reason is logged once per outage: the attempts that follow mostly repeat it.
  for (int attempt = 1;; ++attempt) {
    if (initDb(attempt == 1) == kStatusSuccess) return true;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        giveUpAt - std::chrono::steady_clock::now());
    if (left.count() <= 0 || !running()) return false;
    wait = std::min(wait, left);
    log_.write(LogWhen::Always, kTagEvtAction, 302,
               StringPrintf("Database not reachable; connecting again in %lld ms (attempt %d).\n",
                            static_cast<long long>(wait.count()), attempt + 1));
    if (!pause(wait)) return false;
    wait = std::min(wait * 2, policy.longestWait);
  }
}

bool DbActionThread::pause(std::chrono::milliseconds wait) const {
  const auto until = std::chrono::steady_clock::now() + wait;
  while (running()) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        until - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    std::this_thread::sleep_for(std::min<std::chrono::milliseconds>(kStopCheck, left));
  }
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

int DbActionThread::processItem(ActionItem& item) {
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
  if (result != kStatusSuccess && writer.sawBusy()) return kStatusDbBusy;
  return result;
}

void DbActionThread::completeGenericTrap(ActionItem& item, TrapRecord& trap) const {
  trap.varbindsText = VarbindsText(trap, store_);
  NameEnterprise(trap, store_);
  if (forwarding_) item.pdu = MakeForwardCopy(item.pdu, trap.varbindsText);
}

bool DbActionThread::forwarding() const {
  return hooks_.forward && (!hooks_.forwarding || hooks_.forwarding());
}

int DbActionThread::insertGenericTraps(std::span<std::unique_ptr<ActionItem>> items) {
  std::vector<const TrapRecord*> records;
  records.reserve(items.size());
  for (auto& item : items) {
    auto& trap = std::get<TrapRecord>(item->record);
    completeGenericTrap(*item, trap);
    records.push_back(&trap);
  }
  EventWriter writer(*connection_, *trapInsert_, log_);
  return writer.insertGenericTraps(records, clock_.now());
}

void DbActionThread::runRules(const ActionItem& item) {
  bool stored = std::holds_alternative<WinEventRecord>(item.record) || IsGenericTrap(item);
  if (stored && hooks_.afterInsert) hooks_.afterInsert(item);
}

bool DbActionThread::storeRun(std::span<std::unique_ptr<ActionItem>> items) {
  if (hooks_.checkRules) hooks_.checkRules(*connection_);
  forwarding_ = forwarding();
  if (items.size() == 1) return storeWithRetry(items[0]);
  // Several generic traps at once: their rows go in with one commit, and only then do the
  // rules and the viewers see them. Should any statement fail, nothing of the run stays and
  // each item is stored on its own, with the reconnection and retry of a single item.
  int result = kStatusSuccess;
  try {
    db::Transaction transaction(*connection_);
    result = insertGenericTraps(items);
    if (result == kStatusSuccess) transaction.commit();
  } catch (const std::exception& error) {
    log_.write(LogWhen::Warning, kTagEvtAction, 480, StringPrintf("%s\n", error.what()));
    result = kStatusDbStatementFailed;
  }
  if (result != kStatusSuccess) {
    for (auto& item : items) {
      if (!storeWithRetry(item)) return false;
    }
    return true;
  }
  for (std::size_t i = 0; i < items.size(); ++i) {
    try {
      runRules(*items[i]);
    } catch (const std::exception& error) {
      log_.write(LogWhen::Warning, kTagEvtAction, 484, StringPrintf("%s\n", error.what()));
      continue;
    }
    if (forwarding_) hooks_.forward(items[i]);
  }
  return true;
}

bool DbActionThread::waitWhileBusy(std::chrono::milliseconds& wait) {
  if (wait == kBusyFirstWait) {
    log_.write(LogWhen::Always, kTagEvtAction, 490,
               "The database is locked by another connection; waiting to store the item.\n");
  }
  const bool still = pause(wait);
  wait = std::min<std::chrono::milliseconds>(wait * 2, kBusyLongestWait);
  if (still) return true;
  log_.write(LogWhen::Always, kTagEvtAction, 494,
             "Stopped while the database was locked. Dropped the item.\n");
  return false;
}

bool DbActionThread::storeWithRetry(std::unique_ptr<ActionItem>& item) {
  std::chrono::milliseconds busyWait = kBusyFirstWait;
  for (bool reconnected = false;;) {
    int result = kStatusSuccess;
    try {
      result = processItem(*item);
      if (result == kStatusSuccess) runRules(*item);
    } catch (const std::exception& error) {
      log_.write(LogWhen::Warning, kTagEvtAction, 450, StringPrintf("%s\n", error.what()));
      result = IsBusy(error) ? kStatusDbBusy : kStatusDbStatementFailed;
    }
    if (result == kStatusDbBusy) {
      // A lock is waited for and the item tried again, however long: nothing is lost to it.
      if (!waitWhileBusy(busyWait)) return true;
      continue;
    }
    if (result == kStatusSuccess) {
      if (forwarding_) hooks_.forward(item);
      return true;
    }
    if (result != kStatusDbStatementFailed) return true;
    if (auto* event = std::get_if<WinEventRecord>(&item->record)) {
      log_.write(
          LogWhen::Always, kTagEvtAction, 460,
          StringPrintf("DbError. Computer: %s, EvtType: %s, LogType: %s, Source: %s\nDescr: %s\n",
                       event->computer.c_str(), EventTypeName(event->eventType),
                       LogTypeName(event->logType), event->source.c_str(),
                       event->description.value_or("").c_str()));
    }
    if (reconnected) {
      // The database answers but refuses this item: drop it, keep serving the others.
      log_.write(LogWhen::Always, kTagEvtAction, 468, "DB Access failed. Dropped the item.\n");
      return true;
    }
    log_.write(LogWhen::Always, kTagEvtAction, 472,
               "Failed to insert trap in db, reiniting connection.\n");
    closeDb();
    if (!connectWithBackOff()) {
      if (running()) log_.write(LogWhen::Always, kTagEvtAction, 476, "ReInit Db Failed\n");
      return false;
    }
    reconnected = true;
  }
}

int DbActionThread::run() {
  // A server that is down when the receiver starts is waited for like one lost later; the
  // queue takes items only once the thread is connected.
  if (!connectWithBackOff()) return kStatusDbConnectFailed;
  if (hooks_.loadRules) hooks_.loadRules(*connection_);
  loadSystemCache();
  queue_.setAccepting(true);
  log_.write(LogWhen::Always, kTagEvtAction, 500, "Started DB Action Thread...\n");
  int result = kStatusSuccess;
  std::vector<std::unique_ptr<ActionItem>> batch;
  const std::size_t batchLimit =
      connection_->engine() == db::Engine::PostgreSQL ? kServerTrapRunLimit : kTrapRunLimit;
  while (running() && result == kStatusSuccess) {
    batch.clear();
    std::unique_ptr<ActionItem> item = queue_.take(kQueuePoll);
    if (!item) continue;
    batch.push_back(std::move(item));
    queue_.takeWaiting(batch, batchLimit - 1);
    for (std::size_t first = 0; first < batch.size();) {
      std::size_t end = first + 1;
      while (end < batch.size() && IsGenericTrap(*batch[first]) && IsGenericTrap(*batch[end]))
        ++end;
      if (!storeRun(std::span(batch).subspan(first, end - first))) {
        result = kStatusDbConnectFailed;
        break;
      }
      first = end;
    }
    queue_.giveBack(batch);
  }
  queue_.setAccepting(false);
  systemCache_.clear();
  closeDb();
  return result;
}

}  // namespace cvd::receiver
