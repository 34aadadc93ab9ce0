#include "radio/database/odbc_checks.h"

#include <sql.h>
#include <sqlext.h>

namespace cvd::radio {

bool IsReadOnly(db::Connection& connection) {
  char answer[8] = {};
  SQLSMALLINT length = 0;
  const SQLRETURN rc =
      SQLGetInfo(connection.handle(), SQL_DATA_SOURCE_READ_ONLY, answer, sizeof answer, &length);
  return SQL_SUCCEEDED(rc) && answer[0] == 'Y';
}

bool SupportsTransactions(db::Connection& connection) {
  SQLUSMALLINT capable = SQL_TC_NONE;
  const SQLRETURN rc =
      SQLGetInfo(connection.handle(), SQL_TXN_CAPABLE, &capable, sizeof capable, nullptr);
  return SQL_SUCCEEDED(rc) && capable != SQL_TC_NONE;
}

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
