// The schema of the event database (data source cvddb) and of the viewer login store
// (kxwdb), written once as data and rendered for SQLite or PostgreSQL.
//
// Column order is part of the schema: readers run SELECT * and take columns by position, so
// every table is created with its columns exactly in the order below, and columns added for
// this platform (Row_Seq, which keeps the insertion order of tables without a key) only ever
// come last.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/odbc/connection.h"

namespace cvd::db::schema {

enum class ColumnType {
  AutoNumber,  // 32-bit key assigned in increasing order on insert, never reused
  Text,        // at most 255 bytes
  Memo,        // long text
  Long,        // 32-bit signed integer
};

struct Column {
  std::string name{};
  ColumnType type = ColumnType::Text;
  bool ignoreCase = false;                 // compared ignoring case, unique keys included
  std::optional<std::string> byDefault{};  // SQL literal of the column default
  bool notNull = false;
};

struct Table {
  std::string name{};
  std::vector<Column> columns{};
  std::vector<std::string> primaryKey{};               // a non-AutoNumber primary key
  std::vector<std::vector<std::string>> uniqueKeys{};  // each a list of columns
  std::vector<std::string> indexed{};                  // columns with an index of their own
  int seedRows = 0;  // rows inserted with every column at its default (keys 1, 2, ...)
};

struct Schema {
  std::string name{};  // the data source it is meant for: "cvddb" or "kxwdb"
  std::vector<Table> tables{};
  const Table* find(std::string_view table) const;
};

// The event database shared by every program: data source cvddb.
const Schema& EventDatabase();
// The trap viewer's login store: data source kxwdb, the one table Security.
const Schema& ViewerLoginStore();
// One of the two by its data-source name; nullptr for another name.
const Schema* SchemaNamed(std::string_view name);

// The statements that create the table with its keys and indexes on `engine`, in order.
std::vector<std::string> CreateTableStatements(const Table& table, Engine engine);

// Statements a database needs before its tables (on PostgreSQL, the case-ignoring collation).
std::vector<std::string> PrepareStatements(Engine engine);

struct ApplyResult {
  std::vector<std::string> created;  // tables made now, with their seed rows
  std::vector<std::string> present;  // tables that existed and were left as they are
};

// Creates every table of `schema` that the database lacks, with its seed rows, in one
// transaction. Tables that exist are left alone with their rows; nothing is dropped.
ApplyResult ApplySchema(Connection& connection, const Schema& schema);

}  // namespace cvd::db::schema
