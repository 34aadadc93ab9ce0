// Creating the tables a database lacks.
#include "schema.h"

namespace cvd::db::schema {

namespace {

// Asked outside any transaction: on PostgreSQL a failed statement spoils the transaction.
bool TableExists(Connection& connection, const std::string& table) {
  try {
    connection.query("SELECT 1 FROM " + table + " WHERE 1 = 0");
    return true;
  } catch (const DbError&) {
    return false;
  }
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
    for (const auto& sql : CreateTableStatements(*table, connection.engine())) connection.execute(sql);
    result.created.push_back(table->name);
  }
  transaction.commit();
  return result;
}

}  // namespace cvd::db::schema
