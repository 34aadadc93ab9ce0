// Creating the tables a database lacks.
#include "db/schema/schema.h"

namespace cvd::db::schema {

namespace {

// Looked up in the catalog rather than by trying the table: a failed statement would spoil
// a PostgreSQL transaction, and the drivers keep state of failed statements.
bool TableExists(Connection& connection, const std::string& table) {
  if (connection.engine() == Engine::SQLite) {
    return connection
        .queryOne("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE",
                  {table})
        .has_value();
  }
  // PostgreSQL keeps unquoted names in lower case.
  return connection
      .queryOne(
          "SELECT 1 FROM information_schema.tables WHERE table_schema = current_schema() AND "
          "LOWER(table_name) = LOWER(?)",
          {table})
      .has_value();
}

}  // namespace

ApplyResult ApplySchema(Connection& connection, const Schema& schema) {
  ApplyResult result;
  std::vector<const Table*> missing;
  for (const auto& table : schema.tables) {
    if (TableExists(connection, table.name)) {
      result.present.push_back(table.name);
    } else {
      missing.push_back(&table);
    }
  }
  if (missing.empty()) return result;

  Transaction transaction(connection);
  for (const auto& sql : PrepareStatements(connection.engine())) connection.execute(sql);
  for (const Table* table : missing) {
    for (const auto& sql : CreateTableStatements(*table, connection.engine()))
      connection.execute(sql);
    result.created.push_back(table->name);
  }
  transaction.commit();
  return result;
}

}  // namespace cvd::db::schema
