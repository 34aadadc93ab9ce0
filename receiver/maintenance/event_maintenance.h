// The hourly upkeep of the received rows: EventTrap and Events_Table rows are acknowledged
// after the configured hours and deleted after the configured days (never while archiving),
// in short time slices so that no statement holds the database for long and the database
// action thread can insert between them. Each table keeps its own marks: the lower end of
// the next slice to acknowledge or purge, 0 until the first pass finds the oldest row.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

#include "db/odbc/database.h"
#include "receiver/core/receiver_log.h"
#include "receiver/core/trapsink.h"
#include "receiver/maintenance/agents.h"

namespace cvd::receiver {

inline constexpr std::int64_t kAckSliceSeconds = 900;
inline constexpr std::int64_t kPurgeSliceSeconds = 1800;
// The longest a statement of the pass may wait, for a lock of another connection above all:
// the supervision, the rest of the maintenance and the log rotation wait with it.
inline constexpr std::chrono::seconds kMaintenanceQueryTimeout{180};

class EventMaintenance {
 public:
  // `pause` runs between two slices (10 ms by default); a statement that has not ended after
  // `queryTimeout` fails.
  EventMaintenance(const QwrxConfig& config, const ReceiverLog& log,
                   std::function<void()> pause = {},
                   std::chrono::seconds queryTimeout = kMaintenanceQueryTimeout);

  // The hourly pass at `now`: purges, then acknowledges, the tables of the sides that are on,
  // then refreshes the agent list when agents are pinged. 2000, or 2007 without a database.
  int maintain(std::int64_t now, AgentList& agents);

  // Acknowledges rows older than the ack hours, from the table's mark on: 2000, or 2008 when
  // a statement failed. A failed slice keeps the mark at its lower end, so the next pass
  // tries it again.
  int ackOld(db::Connection& connection, bool events, std::int64_t now);
  // Deletes rows older than the days to keep (nothing while archiving): 2000, or 2008 when a
  // statement failed.
  int purgeOld(db::Connection& connection, bool events, std::int64_t now);

  std::int64_t ackMark(bool events) const { return marks(events).ack; }
  std::int64_t purgeMark(bool events) const { return marks(events).purge; }

 private:
  struct Marks {
    std::int64_t ack = 0;
    std::int64_t purge = 0;
  };
  Marks& marks(bool events) { return events ? events_ : traps_; }
  const Marks& marks(bool events) const { return events ? events_ : traps_; }

  const QwrxConfig& config_;
  const ReceiverLog& log_;
  std::function<void()> pause_;
  std::chrono::seconds queryTimeout_;
  Marks traps_;
  Marks events_;
};

}  // namespace cvd::receiver
