/*
 * Walks EventTrap with one statement, run again for each page with the last row's key as the new
 * bound, until the reader stops it or a page comes back short.
 */
#include "console/views/stored_traps.h"

#include <algorithm>
#include <limits>

#include "db/odbc/statement.h"

namespace cvd::console {

namespace {

constexpr std::int32_t kLowest = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kHighest = std::numeric_limits<std::int32_t>::max();
constexpr std::size_t kDefaultPage = 1000;

// The rows after (or, newest first, before) the key given as EventTime, EventTime,
// SequenceNumber. Written as a range on EventTime and the tie apart, so that the EventTime
// index serves both engines.
constexpr const char* kAfterKey = "EventTime >= ? AND (EventTime > ? OR SequenceNumber > ?)";
constexpr const char* kBeforeKey = "EventTime <= ? AND (EventTime < ? OR SequenceNumber < ?)";

}  // namespace

void WalkStoredTraps(db::Connection& db, const StoredTrapQuery& query,
                     const std::function<bool(const db::Row&)>& each) {
  const bool down = query.newestFirst;
  std::string sql = "SELECT " + query.columns + ", EventTime, SequenceNumber FROM EventTrap WHERE ";
  // The parentheses keep an OR in the caller's condition from bypassing the key range.
  if (!query.where.empty()) sql += "(" + query.where + ") AND ";
  sql += down ? kBeforeKey : kAfterKey;
  sql += down ? " ORDER BY EventTime DESC, SequenceNumber DESC"
              : " ORDER BY EventTime ASC, SequenceNumber ASC";
  sql += " LIMIT ?";
  db::Statement page(db, sql);
  TrapKey key = query.from.value_or(down ? TrapKey{kHighest, kHighest} : TrapKey{kLowest, kLowest});
  for (;;) {
    // At least 1: with 0 wanted, the short-page test below could never end the loop.
    const std::size_t want =
        query.pageSize ? std::max<std::size_t>(query.pageSize(), 1) : kDefaultPage;
    std::vector<db::Param> params = query.params;
    params.insert(params.end(), {key.eventTime, key.eventTime, key.sequenceNumber,
                                 static_cast<std::int64_t>(want)});
    page.execute(params);
    std::size_t got = 0;
    while (auto row = page.fetch()) {
      ++got;
      // The key columns were appended last, so they are found from the end, whatever the caller
      // selected.
      const std::size_t columns = row->size();
      key = {row->int32(columns - 2), row->int32(columns - 1)};
      if (!each(*row)) return;
    }
    // With 256 wanted, 100 rows end the walk; exactly 256 cost one more query, which may be empty.
    if (got < want) return;
  }
}

}  // namespace cvd::console
