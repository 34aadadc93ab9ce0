// Reading stored EventTrap rows page by page, oldest or newest first, for the windows that stop
// after a limit: the Systems window's recount and the live trap windows' reload. Each page is
// one query of at most `pageSize` rows that starts after the last row read (by EventTime, then
// SequenceNumber), so a reader that stops early never makes the database produce the rest: the
// PostgreSQL driver hands over a whole result when the query runs, however few rows are read.
//
//   StoredTrapQuery query{"Source, EventDescription", "EventAck = 0 AND EventTime < ?", {ticks}};
//   WalkStoredTraps(db, query, [&](const db::Row& row) { return count(row) < limit; });
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "db/odbc/database.h"

namespace cvd::console {

// A row's place in the walk.
struct TrapKey {
  std::int32_t eventTime = 0;
  std::int32_t sequenceNumber = 0;
};

struct StoredTrapQuery {
  std::string columns;  // the columns the reader reads, from position 0
  std::string where;    // conditions joined by AND, with "?" markers for `params`
  std::vector<db::Param> params;
  bool newestFirst = false;
  // Newest first: only rows before this key. Oldest first: only rows after it.
  std::optional<TrapKey> from;
  // Rows asked for in the next page; called before each page.
  std::function<std::size_t()> pageSize;
};

// Hands every matching row to `each`, in order, until it returns false or the rows end.
// Database errors are thrown.
void WalkStoredTraps(db::Connection& db, const StoredTrapQuery& query,
                     const std::function<bool(const db::Row&)>& each);

}  // namespace cvd::console
