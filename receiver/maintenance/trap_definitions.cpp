#include "receiver/maintenance/trap_definitions.h"

#include <algorithm>
#include <chrono>

#include "receiver/core/event_writer.h"
#include "receiver/core/receiver.h"
#include "receiver/core/varbind_text.h"
#include "receiver/maintenance/receiver_connection.h"

namespace cvd::receiver {

namespace {

constexpr char kFindDefinition[] =
    "SELECT RequestType FROM EventStructure WHERE EnterpriseOid = ? AND RequestType = ?";
constexpr char kInsertDefinition[] =
    "INSERT INTO EventStructure (EnterpriseOid, RequestType, SpecificTrap, GenericTrap, Name, "
    "VarCount, VarBind1, VarBind2, Version, TrapSeverity, DefaultSeverity, Severity, "
    "TrapDescription) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
constexpr char kUpdateDefinition[] =
    "UPDATE EventStructure SET EnterpriseOid = ?, RequestType = ?, SpecificTrap = ?, "
    "GenericTrap = ?, Name = ?, VarCount = ?, VarBind1 = ?, VarBind2 = ?, Version = ?, "
    "TrapSeverity = ?, DefaultSeverity = ?, Severity = ?, TrapDescription = ? "
    "WHERE EnterpriseOid = ? AND RequestType = ?";
constexpr char kClearSeverity[] = "Clear";

// A database that cannot be reached is tried again after these waits, and a locked one (the
// same row) after these, each doubling from the first to the longest.
constexpr std::chrono::milliseconds kFirstConnectWait{500};
constexpr std::chrono::milliseconds kLongestConnectWait{std::chrono::seconds(30)};
constexpr std::chrono::milliseconds kFirstBusyWait{100};
constexpr std::chrono::milliseconds kLongestBusyWait{std::chrono::seconds(2)};
// How long a PostgreSQL statement waits for a lock before it counts as busy: the writer then
// says that it waits, as it does on SQLite when the data source's busy time-out is over.
constexpr char kLockTimeout[] = "SET lock_timeout = 1000";

// Appends the name to the column when it fits with its separator.
bool Append(std::string& column, const std::string& name) {
  std::size_t separator = column.empty() ? 0 : 2;
  if (column.size() + separator + name.size() > kVarBindColumn) return false;
  if (separator != 0) column += ", ";
  column += name;
  return true;
}

// What became of one definition's row.
enum class Outcome { Written, Busy, Lost, Refused };

Outcome WriteDefinition(db::Connection& connection, const _MIB_TRAP& trap, const ReceiverLog& log) {
  VarBindColumns columns = JoinVariableNames(trap.variables);
  std::vector<db::Param> values = {trap.enterpriseOid,
                                   trap.number,
                                   trap.name,
                                   std::int32_t{0},
                                   trap.enterpriseName,
                                   columns.varCount,
                                   columns.varBind1,
                                   columns.varBind2,
                                   std::int32_t{0},
                                   std::int32_t{0},
                                   kClearSeverity,
                                   kClearSeverity,
                                   db::Memo{BlankApostrophes(trap.description)}};
  try {
    if (connection.queryOne(kFindDefinition, {trap.enterpriseOid, trap.number})) {
      values.insert(values.end(), {trap.enterpriseOid, trap.number});
      connection.execute(kUpdateDefinition, values);
    } else {
      connection.execute(kInsertDefinition, values);
    }
  } catch (const db::DbError& error) {
    if (IsWorthWaitingFor(error)) return Outcome::Busy;
    if (error.isConnectionLost()) return Outcome::Lost;
    log.write(LogWhen::Warning, kTagTrapSink, 3140,
              StringPrintf("Failed to insert trap: %s ent: %s\n", trap.name.c_str(),
                           trap.enterpriseName.c_str()));
    log.write(LogWhen::Warning, kTagTrapSink, 3141, StringPrintf("%s\n", error.what()));
    return Outcome::Refused;
  }
  return Outcome::Written;
}

}  // namespace

VarBindColumns JoinVariableNames(const std::vector<std::string>& names) {
  VarBindColumns columns;
  bool firstFull = false;
  for (const std::string& name : names) {
    if (!firstFull && Append(columns.varBind1, name)) {
      ++columns.varCount;
      continue;
    }
    firstFull = true;
    if (!Append(columns.varBind2, name)) break;
    ++columns.varCount;
  }
  return columns;
}

void WriteTrapDefinitions(const QwrxConfig& config, const _MIB_LIST& store, const ReceiverLog& log,
                          const StopWait& wait) {
  std::unique_ptr<ReceiverConnection> db;
  auto connectWait = kFirstConnectWait;
  auto busyWait = kFirstBusyWait;
  bool waited = false;
  // Waits `next` (doubled for the next time, up to `longest`); false once the receiver stops.
  auto waitFor = [&](std::chrono::milliseconds& next, std::chrono::milliseconds longest) {
    if (!waited) {
      log.write(LogWhen::Always, kTagTrapSink, 3105,
                "The trap definitions go into the database once it answers.\n");
      waited = true;
    }
    const bool going = wait(next);
    next = std::min(next * 2, longest);
    return going;
  };
  for (std::size_t next = 0; next < store.traps.size();) {
    if (!db) {
      try {
        db = std::make_unique<ReceiverConnection>(config);
        if (db->connection.engine() == db::Engine::PostgreSQL) db->connection.execute(kLockTimeout);
      } catch (const db::DbError& error) {
        db.reset();
        // Told once; a database that stays out of reach is the database thread's to tell.
        if (!waited) {
          log.write(LogWhen::Always, kTagTrapSink, 3103, "Init Db Failed\n");
          log.write(LogWhen::Warning, kTagTrapSink, 3104, StringPrintf("%s\n", error.what()));
        }
        if (!waitFor(connectWait, kLongestConnectWait)) return;
        continue;
      }
    }
    switch (WriteDefinition(db->connection, store.traps[next], log)) {
      case Outcome::Busy:
        if (!waitFor(busyWait, kLongestBusyWait)) return;
        continue;
      case Outcome::Lost:
        // Made again after the waits of one that cannot be made, and never after a stop.
        db.reset();
        if (!waitFor(connectWait, kLongestConnectWait)) return;
        continue;
      case Outcome::Written:
      case Outcome::Refused:
        connectWait = kFirstConnectWait;
        busyWait = kFirstBusyWait;
        ++next;
    }
  }
  if (waited) log.write(LogWhen::Always, kTagTrapSink, 3155, "The trap definitions are written.\n");
}

int InitMibs(const QwrxConfig& config, const ReceiverLog& log, std::unique_ptr<_MIB_LIST>& store) {
  log.write(LogWhen::Trace, kTagTrapSink, 3100, "Enter QwrxInitMibs.\n");
  store = LoadReceiverStore(config, log);
  log.write(LogWhen::Trace, kTagTrapSink, 3150, "Exit QwrxInitMibs().\n");
  return store ? kStatusSuccess : kStatusUnavailable;
}

}  // namespace cvd::receiver
