/*
 * Probes a connection with a trivial query, taking a DbError as a lost connection, and formats the
 * state line of error reports.
 */
#include "radio/database/odbc_checks.h"

namespace cvd::radio {

bool IsAlive(db::Connection& connection) {
  try {
    connection.query("SELECT 1");
    return true;
  } catch (const db::DbError&) {
    return false;
  }
}

std::string StateText(const db::DbError& error) {
  return "State:" + error.sqlState() + ",Native:" + std::to_string(error.nativeCode()) + "\n";
}

}  // namespace cvd::radio
