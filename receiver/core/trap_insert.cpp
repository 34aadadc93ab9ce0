#include "receiver/core/trap_insert.h"

#include <string>

namespace cvd::receiver {

namespace {

constexpr char kInsertTrap[] =
    "INSERT INTO EventTrap (EnterpriseOid, GenericTrap, SpecificTrap, EventTime, Community, "
    "Source, TrapTimeTicks, VarCount, EventDescription) VALUES ";
constexpr char kRowMarkers[] = "(?, ?, ?, ?, ?, ?, ?, ?, ?)";
// The SQLite driver compiles an INSERT again at every execute and keeps the compiled form only
// for statements that read as queries; led by a WITH clause the insert is compiled once, which
// makes the driver's parsing vanish from the cost of a row.
constexpr char kKeepCompiled[] = "WITH Compiled_Once (Unused) AS (SELECT 1) ";

std::string InsertText(db::Engine engine, std::size_t rows) {
  std::string sql = engine == db::Engine::SQLite ? kKeepCompiled : "";
  sql += kInsertTrap;
  for (std::size_t row = 0; row < rows; ++row) {
    if (row > 0) sql += ", ";
    sql += kRowMarkers;
  }
  return sql;
}

// The texts are borrowed from the records, which outlive the execute: no copy per row.
void AppendRow(std::vector<db::Param>& params, const TrapRecord& record, std::int64_t now) {
  params.emplace_back(db::Param::TextView{record.enterpriseOid});
  params.emplace_back(record.genericTrap);
  params.emplace_back(record.specificTrap);
  params.emplace_back(static_cast<std::int32_t>(now));
  params.emplace_back(db::Param::TextView{record.community});
  params.emplace_back(db::Param::TextView{record.source});
  params.emplace_back(std::int64_t{record.timeStamp});
  params.emplace_back(static_cast<std::int32_t>(record.varbinds.size()));
  params.emplace_back(db::Param::TextView{record.varbindsText});
}

}  // namespace

db::Statement& TrapInsert::statementFor(std::size_t sizeIndex) {
  auto& statement = statements_[sizeIndex];
  if (!statement) {
    statement = std::make_unique<db::Statement>(
        connection_, InsertText(connection_.engine(), kRowsPerStatement[sizeIndex]));
  }
  return *statement;
}

void TrapInsert::insert(const TrapRecord& record, std::int64_t now) {
  const TrapRecord* one[] = {&record};
  insertAll(one, now);
}

void TrapInsert::insertAll(std::span<const TrapRecord* const> records, std::int64_t now) {
  std::size_t sizeIndex = 0;
  while (!records.empty()) {
    while (kRowsPerStatement[sizeIndex] > records.size()) ++sizeIndex;
    const std::size_t rows = kRowsPerStatement[sizeIndex];
    params_.clear();
    for (const TrapRecord* record : records.first(rows)) AppendRow(params_, *record, now);
    statementFor(sizeIndex).execute(params_);
    records = records.subspan(rows);
  }
}

}  // namespace cvd::receiver
