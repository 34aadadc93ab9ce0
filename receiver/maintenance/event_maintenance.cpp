/*
 * Acknowledges and deletes old rows of two tables by walking a time mark up to a cut-off, one
 * slice and one statement at a time. maintain opens one connection for the whole pass and hands it
 * to purgeOld and ackOld for the tables that are on, then to ReadAgents. Both walks let StartMark
 * look up the oldest time while the table's mark is 0, and go on from the stored mark in later
 * passes. The marks live in the object, not in the database, so one object must serve pass after
 * pass; a new one starts again from the oldest row.
 */
#include "receiver/maintenance/event_maintenance.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "receiver/maintenance/receiver_connection.h"

namespace cvd::receiver {

namespace {

constexpr auto kSlicePause = std::chrono::milliseconds(10);

// A received-rows table and the column that holds each row's time (seconds since 1970).
struct EventTable {
  const char* name;
  const char* timeColumn;
};
constexpr EventTable kTraps = {"EventTrap", "EventTime"};
constexpr EventTable kEvents = {"Events_Table", "LogTicks"};

const EventTable& TableOf(bool events) { return events ? kEvents : kTraps; }

// Runs a statement of the pass, given up after the time-out on every engine.
void ExecuteTimed(db::Connection& connection, const std::string& sql, std::chrono::seconds timeout,
                  const std::vector<db::Param>& params) {
  db::Statement statement(connection, sql);
  statement.setQueryTimeout(timeout);
  statement.execute(params);
}

// Sets a mark of 0 to the oldest time of the table's rows (of the unacknowledged ones only
// when asked); an empty table leaves it 0. False, logged, when the query failed.
bool StartMark(db::Connection& connection, const EventTable& table, bool unacknowledged,
               std::int64_t& mark, std::chrono::seconds timeout, const ReceiverLog& log) {
  // A mark that is set is kept, so the MIN query runs only until it first finds a row.
  if (mark != 0) return true;
  std::string sql = StringPrintf("SELECT MIN(%s) FROM %s", table.timeColumn, table.name);
  if (unacknowledged) sql += " WHERE EventAck=0";
  try {
    db::Statement query(connection, sql);
    query.setQueryTimeout(timeout);
    query.execute();
    auto row = query.fetch();
    mark = row ? row->int64(0) : 0;
  } catch (const db::DbError& error) {
    log.write(LogWhen::Warning, kTagTrapSink, 3203, StringPrintf("%s\n", error.what()));
    return false;
  }
  return true;
}

}  // namespace

EventMaintenance::EventMaintenance(const QwrxConfig& config, const ReceiverLog& log,
                                   std::function<void()> pause, std::chrono::seconds queryTimeout)
    : config_(config), log_(log), pause_(std::move(pause)), queryTimeout_(queryTimeout) {
  if (!pause_) pause_ = [] { std::this_thread::sleep_for(kSlicePause); };
}

int EventMaintenance::ackOld(db::Connection& connection, bool events, std::int64_t now) {
  log_.write(LogWhen::Always, kTagTrapSink, 3200, "Acking old events.\n");
  const EventTable& table = TableOf(events);
  // A reference: what StartMark and the loop write here is the stored mark that the next pass
  // reads.
  std::int64_t& mark = marks(events).ack;
  if (!StartMark(connection, table, true, mark, queryTimeout_, log_))
    return kStatusDbStatementFailed;
  const std::int64_t hours = events ? config_.eventAckHours : config_.trapAckHours;
  // 12 hours put the cut-off 43200 seconds before `now`; a row exactly that old stays open, as the
  // statement takes only times below it.
  const std::int64_t cutOff = now - hours * 3600;
  if (mark == 0 || cutOff < mark) return kStatusSuccess;
  // The lower bound is included and the upper one is not, so neighbouring slices share a bound
  // without taking a row twice or missing one.
  const std::string sql =
      StringPrintf("UPDATE %s SET EventAck=1 WHERE %s >= ? AND %s < ? AND EventAck=0", table.name,
                   table.timeColumn, table.timeColumn);
  while (mark < cutOff) {
    // From mark 1000 to cut-off 2500 the slices are 1000 to 1900 and 1900 to 2500: the last one is
    // cut short so that younger rows stay open.
    const std::int64_t end = std::min(mark + kAckSliceSeconds, cutOff);
    try {
      ExecuteTimed(connection, sql, queryTimeout_, {mark, end});
    } catch (const db::DbError& error) {
      log_.write(LogWhen::Warning, kTagTrapSink, 3210, StringPrintf("%s\n", error.what()));
      return kStatusDbStatementFailed;
    }
    mark = end;
    if (mark < cutOff) pause_();
  }
  return kStatusSuccess;
}

int EventMaintenance::purgeOld(db::Connection& connection, bool events, std::int64_t now) {
  log_.write(LogWhen::Always, kTagTrapSink, 3220, "Purging old events.\n");
  // maintain checks this too, but a direct call must not delete while archiving either.
  if (config_.archive != 0) return kStatusSuccess;
  const EventTable& table = TableOf(events);
  std::int64_t& mark = marks(events).purge;
  if (!StartMark(connection, table, false, mark, queryTimeout_, log_))
    return kStatusDbStatementFailed;
  const std::int64_t days = events ? config_.eventDaysToKeep : config_.trapDaysToKeep;
  const std::int64_t cutOff = now - days * 86400;
  if (mark == 0 || cutOff < mark) return kStatusSuccess;
  const std::string sql = StringPrintf("DELETE FROM %s WHERE %s < ?", table.name, table.timeColumn);
  int result = kStatusSuccess;
  // Each slice deletes everything below its end, so a failed slice is covered by the next.
  while (mark < cutOff) {
    const std::int64_t end = std::min(mark + kPurgeSliceSeconds, cutOff);
    try {
      ExecuteTimed(connection, sql, queryTimeout_, {end});
    } catch (const db::DbError& error) {
      log_.write(LogWhen::Warning, kTagTrapSink, 3230, StringPrintf("%s\n", error.what()));
      result = kStatusDbStatementFailed;
    }
    mark = end;
    if (mark < cutOff) pause_();
  }
  return result;
}

int EventMaintenance::maintain(std::int64_t now, AgentList& agents) {
  log_.write(LogWhen::Always, kTagTrapSink, 3240, "Enter QwrxDbMaintain.\n");
  std::unique_ptr<ReceiverConnection> db = OpenReceiverConnection(config_, log_, 3243);
  if (!db) return kStatusDbConnectFailed;
  // Purging goes first, so that rows past their days are not updated just before they are deleted.
  // The results of the purge and acknowledge calls are not passed on: each logs its own failure
  // and the next step still runs.
  const bool purging = config_.archive == 0;
  if (purging && config_.eventDaysToKeep != 0 && config_.qww != 0) {
    purgeOld(db->connection, true, now);
  }
  if (purging && config_.trapDaysToKeep != 0 && config_.kxw != 0) {
    purgeOld(db->connection, false, now);
  }
  if (config_.eventAckHours != 0 && config_.qww != 0) ackOld(db->connection, true, now);
  if (config_.trapAckHours != 0 && config_.kxw != 0) ackOld(db->connection, false, now);
  // Tested left to right, so the agents are queried only when qww and the ping interval are both
  // set.
  if (config_.qww != 0 && config_.agentPingMinutes != 0 &&
      ReadAgents(agents, db->connection) != kStatusSuccess) {
    log_.write(LogWhen::Always, kTagTrapSink, 3260, "Error while reading all qww systems.\n");
  }
  log_.write(LogWhen::Always, kTagTrapSink, 3265, "Exit QwrxDbMaintain.\n");
  return kStatusSuccess;
}

}  // namespace cvd::receiver
