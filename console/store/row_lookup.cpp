/*
 * Builds SQL text with one marker per value while collecting the values in the same order, then
 * runs it to find a row or add one. Key look-ups and key inserts accept only keys above a given
 * floor, which keeps reserved low rows from being returned. Combined steps run through
 * InUnitOfWork, so they join a transaction the caller has open.
 */
#include "console/store/row_lookup.h"

#include <string>

namespace cvd::console {

namespace {

// "A = ? AND B = ?" with the values appended to params in the same order.
std::string Condition(const std::vector<ColumnValue>& match, std::vector<db::Param>& params) {
  // An empty match gives an empty string, which the callers test before they write their WHERE
  // clause. In SQL a NULL column equals no bound value, so an empty text does not find a row
  // holding NULL.
  std::string sql;
  for (const auto& c : match) {
    if (!sql.empty()) sql += " AND ";
    sql += std::string(c.column) + " = ?";
    params.push_back(c.value);
  }
  return sql;
}

std::string Insert(std::string_view table, const std::vector<ColumnValue>& match,
                   const std::vector<ColumnValue>& extra, std::vector<db::Param>& params) {
  std::string columns, markers;
  // match goes before extra in columns, markers and params alike, so a column must not be named in
  // both lists.
  for (const auto* list : {&match, &extra}) {
    for (const auto& c : *list) {
      if (!columns.empty()) columns += ", ", markers += ", ";
      columns += c.column;
      markers += "?";
      params.push_back(c.value);
    }
  }
  return "INSERT INTO " + std::string(table) + " (" + columns + ") VALUES (" + markers + ")";
}

}  // namespace

std::optional<std::int32_t> FindRowKey(db::Connection& db, std::string_view table,
                                       std::string_view keyColumn,
                                       const std::vector<ColumnValue>& match, std::int32_t above) {
  std::vector<db::Param> params;
  std::string where = Condition(match, params);
  std::string key(keyColumn);
  std::string sql = "SELECT " + key + " FROM " + std::string(table) + " WHERE " +
                    (where.empty() ? "" : where + " AND ") + key + " > ? ORDER BY " + key +
                    " LIMIT 1";
  // Bound last because its marker comes last: matching A to 5 with above 1 gives "A = ? AND key >
  // ?" and the params 5, 1.
  params.push_back(above);
  auto row = db.queryOne(sql, params);
  if (!row) return std::nullopt;
  return row->int32(0);
}

std::int32_t InsertRowKey(db::Connection& db, std::string_view table, std::string_view keyColumn,
                          const std::vector<ColumnValue>& values, std::int32_t above) {
  std::vector<db::Param> params;
  std::string sql = Insert(table, values, {}, params);
  std::int64_t key = db.insertReturningKey(sql, keyColumn, params);
  // Checked in 64 bits, before the cast could turn a large key into a plausible small one. With
  // above 1, a new key of 1 is refused.
  if (key <= above || key > INT32_MAX) {
    throw db::DbError("the row added to " + std::string(table) + " got no usable " +
                          std::string(keyColumn) + " (" + std::to_string(key) + ")",
                      db::Diagnostic{});
  }
  return static_cast<std::int32_t>(key);
}

std::int32_t FindOrInsertRowKey(db::Connection& db, std::string_view table,
                                std::string_view keyColumn, const std::vector<ColumnValue>& match,
                                const std::vector<ColumnValue>& extra, std::int32_t above) {
  if (auto key = FindRowKey(db, table, keyColumn, match, above)) return *key;
  std::vector<ColumnValue> values = match;
  values.insert(values.end(), extra.begin(), extra.end());
  // The throw for a refused key has to happen inside the unit of work; after it, the row would
  // already be committed.
  return InUnitOfWork(db, [&] { return InsertRowKey(db, table, keyColumn, values, above); });
}

bool RowExists(db::Connection& db, std::string_view table, const std::vector<ColumnValue>& match) {
  std::vector<db::Param> params;
  std::string where = Condition(match, params);
  std::string sql =
      "SELECT 1 FROM " + std::string(table) + (where.empty() ? "" : " WHERE " + where) + " LIMIT 1";
  return db.queryOne(sql, params).has_value();
}

bool InsertUnlessPresent(db::Connection& db, std::string_view table,
                         const std::vector<ColumnValue>& match,
                         const std::vector<ColumnValue>& extra) {
  if (RowExists(db, table, match)) return false;
  std::vector<db::Param> params;
  db.execute(Insert(table, match, extra, params) + " ON CONFLICT DO NOTHING", params);
  // Also true when the conflict clause dropped the row, since only the look-up's result is
  // reported.
  return true;
}

}  // namespace cvd::console
