// The receiver's rows: EventTrap for a generic trap, Events_Table for an event-log record,
// System_Table and Module_Table for an agent's computer. Every routine gives 2000, or 2008
// when its statement failed.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "db/odbc/database.h"
#include "receiver/core/receiver_log.h"
#include "receiver/core/trap_insert.h"
#include "receiver/core/trap_records.h"
#include "receiver/core/trapsink.h"

namespace cvd::receiver {

class EventWriter {
 public:
  // Generic traps go in through `traps`, the prepared inserts of the same connection.
  EventWriter(db::Connection& connection, TrapInsert& traps, const ReceiverLog& log)
      : connection_(connection), traps_(traps), log_(log) {}

  // EventDescription is the record's varbindsText.
  int insertGenericTrap(const TrapRecord& record, std::int64_t now);
  // The rows of several generic traps, in order; 2008 when a statement failed (the caller's
  // transaction then keeps none of them).
  int insertGenericTraps(std::span<const TrapRecord* const> records, std::int64_t now);
  int insertWinEvent(const WinEventRecord& record);
  // Inserts the computer's row, or updates it: the row that another receiver on the same
  // database inserted first (its key is the name, ignoring case) is updated as a known one.
  int insertSysInfo(bool update, const SysInfoRecord& record);
  // A System_Table row for a computer first seen through one of its events; a row that is
  // there already (another receiver wrote it) counts as stored.
  int insertNewSystem(const std::string& name, std::int64_t now);
  // The computer runs the event agent (Module_ID 1), as the receiver noted (Manual 1); a row
  // that another receiver inserted between the look-up and the insert counts as stored.
  int insertModuleTableRecord(const std::string& systemName);

  // True when a statement failed only because the database was busy: locked by another
  // connection, or too slow to answer within the statement time-out.
  bool sawBusy() const { return sawBusy_; }
  // What the failed statements said, as lines for the log. The caller writes them at the
  // rate of its drop report, so that a database that refuses every item does not write
  // lines per item.
  const std::string& failures() const { return failures_; }

 private:
  // Runs a statement; 2008 with the driver's message logged when it failed. When
  // `duplicate` is given, a statement refused for a repeated key sets it instead and counts
  // as done: the row is there already.
  int run(const char* routine, int line, const char* sql, const std::vector<db::Param>& params,
          bool* duplicate = nullptr);
  // Inserts a System_Table row; `there` is set when the name's row exists already.
  int insertSystemRow(const SysInfoRecord& record, bool& there);
  // Runs `statement` between the routine's trace lines; 2008 as run.
  template <class Statement>
  int runWith(const char* routine, int line, Statement&& statement, bool* duplicate = nullptr);

  db::Connection& connection_;
  TrapInsert& traps_;
  const ReceiverLog& log_;
  bool sawBusy_ = false;
  std::string failures_;
};

// True when a statement failed only for want of time (a lock held elsewhere, a server that did
// not answer within the statement time-out): the same statement may well succeed later.
bool IsWorthWaitingFor(const db::DbError& error);

}  // namespace cvd::receiver
