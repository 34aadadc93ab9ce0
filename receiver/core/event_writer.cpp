/*
 * Stores records as table rows with parameterized statements. A db::DbError does not reach the
 * caller: it becomes kStatusDbStatementFailed, its text is appended to failures_, and sawBusy_ is
 * set if waiting could help. Both members build up over the writer's life, since nothing in the
 * class clears them. Most routines go through runWith(); insertModuleTableRecord() has its own
 * handlers because it pairs a look-up with an insert.
 */
#include "receiver/core/event_writer.h"

namespace cvd::receiver {

namespace {

// The parameters are bound by position, so the list in insertWinEvent() must keep the order of
// these twelve columns.
constexpr char kInsertEvent[] =
    "INSERT INTO Events_Table (LogTicks, LogTime, Computer, Event_LogType, Event_Type, "
    "Event_Source, Event_Category, Event_ID, Event_Description, Event_User, Domain, "
    "Event_ExtDescr) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
constexpr char kInsertSystem[] =
    "INSERT INTO System_Table (System_Name, LogTicks, LogTime, System_Type, System_Description, "
    "IP_Address) VALUES (?, ?, ?, ?, ?, ?)";
// System_Description is left as it was inserted, and the name comes last here, unlike in
// kInsertSystem.
constexpr char kUpdateSystem[] =
    "UPDATE System_Table SET LogTicks = ?, LogTime = ?, System_Type = ?, IP_Address = ? "
    "WHERE System_Name = ?";
constexpr char kFindModule[] =
    "SELECT System_Name FROM Module_Table WHERE System_Name = ? AND Module_ID = 1";
constexpr char kInsertModule[] =
    "INSERT INTO Module_Table (System_Name, Module_ID, Manual) VALUES (?, 1, 1)";

}  // namespace

bool IsWorthWaitingFor(const db::DbError& error) {
  // 57014: cancelled by the statement time-out; HYT00: the driver's own time-out.
  return error.isBusy() || error.sqlState() == "57014" || error.sqlState() == "HYT00";
}

// A repeated key leaves the result at kStatusSuccess and adds nothing to failures_. The flag is
// only ever set to true, so the caller must start it at false. Exceptions other than db::DbError
// pass through, and the exit line is then not written.
template <class Statement>
int EventWriter::runWith(const char* routine, int line, Statement&& statement, bool* duplicate) {
  // The trace texts are made only when the trace level is on: a storm passes here per row.
  const bool trace = log_.enabled(LogWhen::Trace);
  if (trace) {
    log_.write(LogWhen::Trace, kTagEvtAction, line, StringPrintf("Enter %s().\n", routine));
  }
  int result = kStatusSuccess;
  try {
    statement();
  } catch (const db::DbError& error) {
    // Without a flag to set, a repeated key is a failure like the others.
    if (duplicate != nullptr && error.isDuplicateKey()) {
      *duplicate = true;
    } else {
      sawBusy_ = sawBusy_ || IsWorthWaitingFor(error);
      failures_ += StringPrintf("%s: %s\n", routine, error.what());
      result = kStatusDbStatementFailed;
    }
  }
  if (trace) {
    log_.write(LogWhen::Trace, kTagEvtAction, line + 2, StringPrintf("Exit %s().\n", routine));
  }
  return result;
}

int EventWriter::run(const char* routine, int line, const char* sql,
                     const std::vector<db::Param>& params, bool* duplicate) {
  return runWith(
      routine, line, [&] { connection_.execute(sql, params); }, duplicate);
}

int EventWriter::insertGenericTrap(const TrapRecord& record, std::int64_t now) {
  return runWith("QwacInsertGenericTrapRecord", 600, [&] { traps_.insert(record, now); });
}

// The whole batch is one call of runWith(), so it gives one pair of trace lines and at most one
// entry in failures_.
int EventWriter::insertGenericTraps(std::span<const TrapRecord* const> records, std::int64_t now) {
  return runWith("QwacInsertGenericTrapRecord", 600, [&] { traps_.insertAll(records, now); });
}

int EventWriter::insertWinEvent(const WinEventRecord& record) {
  return run(
      "QwacInsertWinEvtRecord", 610, kInsertEvent,
      {record.logTicks, record.logTime, record.computer, record.logType, record.eventType,
       record.source, record.category, record.eventId, db::Memo{record.description.value_or("")},
       record.user, record.domain, db::Memo{record.extDescription.value_or("")}});
}

int EventWriter::insertSystemRow(const SysInfoRecord& record, bool& there) {
  return run("QwacInsertSysInfoRecord", 620, kInsertSystem,
             {record.systemName, record.logTicks, record.logTime, record.systemType,
              record.systemDescription, record.ipAddress},
             &there);
}

int EventWriter::insertSysInfo(bool update, const SysInfoRecord& record) {
  bool there = false;
  if (!update) {
    int result = insertSystemRow(record, there);
    // Only a repeated key goes on to the update. With update false and the name already stored,
    // the insert sets `there`, and the result returned is that of the UPDATE.
    if (!there) return result;
  }
  return run(
      "QwacInsertSysInfoRecord", 620, kUpdateSystem,
      {record.logTicks, record.logTime, record.systemType, record.ipAddress, record.systemName});
}

int EventWriter::insertNewSystem(const std::string& name, std::int64_t now) {
  // The fields not set here go into the row with the record's defaults.
  SysInfoRecord record;
  record.systemName = name;
  record.logTicks = static_cast<std::int32_t>(now);
  record.logTime = LocalTimeText(now);
  bool there = false;
  // `there` is needed only to make a repeated key count as success; its value is not used.
  return insertSystemRow(record, there);
}

int EventWriter::insertModuleTableRecord(const std::string& systemName) {
  log_.write(LogWhen::Trace, kTagEvtAction, 640, "Enter QwacInsertModuleTableRecord().\n");
  int result = kStatusSuccess;
  try {
    // The inner handler takes the insert's errors and the outer one the look-up's, so the text in
    // failures_ tells which step failed.
    if (!connection_.queryOne(kFindModule, {systemName})) {
      try {
        connection_.execute(kInsertModule, {systemName});
      } catch (const db::DbError& error) {
        // A repeated key: another receiver on the database inserted the row meanwhile.
        if (!error.isDuplicateKey()) {
          sawBusy_ = sawBusy_ || IsWorthWaitingFor(error);
          failures_ += StringPrintf("SQL INSERT to Module_Table failed.\n%s\n", error.what());
          result = kStatusDbStatementFailed;
        }
      }
    }
  } catch (const db::DbError& error) {
    sawBusy_ = sawBusy_ || IsWorthWaitingFor(error);
    failures_ += StringPrintf("DB action failed.\n%s\n", error.what());
    result = kStatusDbStatementFailed;
  }
  log_.write(LogWhen::Trace, kTagEvtAction, 655, "Exit QwacInsertModuleTableRecord().\n");
  return result;
}

}  // namespace cvd::receiver
