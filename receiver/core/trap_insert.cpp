#include "receiver/core/trap_insert.h"

#include <string>

#include "db/odbc/text_value.h"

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

// PostgreSQL takes a run fastest as one array per column that the server unnests: nine
// parameters per statement however long the run, parsed once by the server, instead of nine
// per row. Unnested in the select list, the arrays are read in step row by row; unnested in
// FROM, the server first copies every row into a tuple store (a fifth more of its time).
constexpr char kInsertArrays[] =
    "INSERT INTO EventTrap (EnterpriseOid, GenericTrap, SpecificTrap, EventTime, Community, "
    "Source, TrapTimeTicks, VarCount, EventDescription) SELECT unnest(CAST(? AS VARCHAR[])), "
    "unnest(CAST(? AS INTEGER[])), unnest(CAST(? AS INTEGER[])), unnest(CAST(? AS INTEGER[])), "
    "unnest(CAST(? AS VARCHAR[])), unnest(CAST(? AS VARCHAR[])), unnest(CAST(? AS BIGINT[])), "
    "unnest(CAST(? AS INTEGER[])), unnest(CAST(? AS VARCHAR[]))";

// Appends one element to an array literal that starts with "{".
void AppendNumber(std::string& array, std::int64_t number) {
  if (array.size() > 1) array += ',';
  array += std::to_string(number);
}

// Appends a text element, made fit for a Text column the way a bound Text value is.
void AppendText(std::string& array, std::string_view text, std::string& scratch) {
  db::AssignValidUtf8(scratch, text);
  scratch = db::CutUtf8Characters(std::move(scratch), db::kTextColumnCharacters);
  array += array.size() > 1 ? ",\"" : "\"";
  for (char c : scratch) {
    if (c == '"' || c == '\\') array += '\\';
    array += c;
  }
  array += '"';
}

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

void TrapInsert::insertArrays(std::span<const TrapRecord* const> records, std::int64_t now) {
  for (std::string& column : columns_) column.assign(1, '{');
  for (const TrapRecord* record : records) {
    AppendText(columns_[0], record->enterpriseOid, scratch_);
    AppendNumber(columns_[1], record->genericTrap);
    AppendNumber(columns_[2], record->specificTrap);
    AppendNumber(columns_[3], static_cast<std::int32_t>(now));
    AppendText(columns_[4], record->community, scratch_);
    AppendText(columns_[5], record->source, scratch_);
    AppendNumber(columns_[6], record->timeStamp);
    AppendNumber(columns_[7], static_cast<std::int32_t>(record->varbinds.size()));
    AppendText(columns_[8], record->varbindsText, scratch_);
  }
  params_.clear();
  for (std::string& column : columns_) {
    column += '}';
    params_.emplace_back(db::Memo{column});
  }
  if (!arrays_) arrays_ = std::make_unique<db::Statement>(connection_, kInsertArrays);
  arrays_->execute(params_);
}

void TrapInsert::insertAll(std::span<const TrapRecord* const> records, std::int64_t now) {
  if (connection_.engine() == db::Engine::PostgreSQL && records.size() > 1) {
    insertArrays(records, now);
    return;
  }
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
