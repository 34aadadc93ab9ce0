// The EventTrap rows of generic traps through statements prepared once per connection: one
// row at a time, or several rows per statement for the runs of traps that wait together (on
// PostgreSQL a run is one statement of column arrays). A trap storm then costs the driver no
// parsing per row; after a reconnection the owner makes a new TrapInsert for the new
// connection.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "db/odbc/database.h"
#include "receiver/core/trap_records.h"

namespace cvd::receiver {

class TrapInsert {
 public:
  explicit TrapInsert(db::Connection& connection) : connection_(connection) {}

  // Stores one row; EventTime is `now`, EventDescription the record's varbindsText. Throws
  // db::DbError when the statement fails.
  void insert(const TrapRecord& record, std::int64_t now);
  // Stores the rows in order, as many per statement as the prepared sizes allow. Throws
  // db::DbError when a statement fails; the caller's transaction decides what stays.
  void insertAll(std::span<const TrapRecord* const> records, std::int64_t now);

 private:
  // Rows per statement, largest first; a run is cut into these sizes.
  static constexpr std::array<std::size_t, 4> kRowsPerStatement = {256, 32, 8, 1};

  db::Statement& statementFor(std::size_t sizeIndex);
  // A run on PostgreSQL: one statement with an array per column.
  void insertArrays(std::span<const TrapRecord* const> records, std::int64_t now);

  db::Connection& connection_;
  std::array<std::unique_ptr<db::Statement>, kRowsPerStatement.size()> statements_;
  std::vector<db::Param> params_;
  std::unique_ptr<db::Statement> arrays_;
  std::array<std::string, 9> columns_;  // the array literals, kept for their storage
  std::string scratch_;
};

}  // namespace cvd::receiver
