// Finding rows again by their natural key, the way every writer of the alert, action,
// category and filter tables does before it inserts: a row with equal values in the key
// columns is reused, otherwise one is added. Table and column names are the callers' own
// constants; every value is a bound parameter, so a quote in a name cannot change a statement.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <type_traits>
#include <vector>

#include "db/odbc/database.h"

namespace cvd::console {

// One column of a row together with the value it holds (or must hold, in a look-up).
struct ColumnValue {
  std::string_view column;
  db::Param value;
};

// The AutoNumber key of the first row of `table` (lowest key, so the answer does not depend on
// where the engine keeps rows after updates) whose columns all equal `match` and whose key is
// above `above`. An empty `match` matches every row.
std::optional<std::int32_t> FindRowKey(db::Connection& db, std::string_view table,
                                       std::string_view keyColumn,
                                       const std::vector<ColumnValue>& match,
                                       std::int32_t above = 0);

// Inserts one row into a table with an AutoNumber key and returns the key the insert produced.
// A key of `above` or less (or none) is a DbError: it is never passed on as a row's ID.
std::int32_t InsertRowKey(db::Connection& db, std::string_view table, std::string_view keyColumn,
                          const std::vector<ColumnValue>& values, std::int32_t above = 0);

// FindRowKey, else InsertRowKey with the values of `match` and `extra`. When the new key is
// refused the insert is undone, unless the caller holds a transaction of its own (the caller
// then decides about it).
std::int32_t FindOrInsertRowKey(db::Connection& db, std::string_view table,
                                std::string_view keyColumn, const std::vector<ColumnValue>& match,
                                const std::vector<ColumnValue>& extra = {}, std::int32_t above = 0);

// True when some row of `table` holds the values of `match`.
bool RowExists(db::Connection& db, std::string_view table, const std::vector<ColumnValue>& match);

// Adds a row holding `match` and `extra` unless a row holding `match` exists; true when it
// did not find one. A unique key that another writer filled meanwhile refuses the row quietly
// (ON CONFLICT DO NOTHING), which keeps a caller's transaction usable on PostgreSQL.
bool InsertUnlessPresent(db::Connection& db, std::string_view table,
                         const std::vector<ColumnValue>& match,
                         const std::vector<ColumnValue>& extra = {});

// Runs body so that its statements land together: inside the caller's transaction when the
// connection has one open (the category manager's unit of work), else in a write transaction
// of its own that is committed when body returns and rolled back when it throws.
template <class Body>
auto InUnitOfWork(db::Connection& db, Body&& body) -> decltype(body()) {
  if (db.inTransaction()) return body();
  db::Transaction transaction(db);
  if constexpr (std::is_void_v<decltype(body())>) {
    body();
    transaction.commit();
  } else {
    auto result = body();
    transaction.commit();
    return result;
  }
}

}  // namespace cvd::console
