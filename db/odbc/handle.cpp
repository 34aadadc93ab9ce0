/*
 * Turns the diagnostic records an ODBC call left on a handle into Diagnostic values, and the first
 * of them into the DbError that is thrown.
 */
#include "db/odbc/handle.h"

namespace cvd::db::detail {

std::vector<Diagnostic> ReadDiagnostics(SQLSMALLINT type, SQLHANDLE handle) {
  std::vector<Diagnostic> records;
  if (handle == SQL_NULL_HANDLE) return records;
  for (SQLSMALLINT i = 1;; ++i) {
    SQLCHAR state[SQL_SQLSTATE_SIZE + 1] = {};
    SQLINTEGER native = 0;
    SQLCHAR text[SQL_MAX_MESSAGE_LENGTH + 1] = {};
    SQLSMALLINT length = 0;
    SQLRETURN rc = SQLGetDiagRec(type, handle, i, state, &native, text, sizeof text, &length);
    if (!Succeeded(rc)) break;
    records.push_back(
        {reinterpret_cast<char*>(state), static_cast<int>(native), reinterpret_cast<char*>(text)});
  }
  return records;
}

void ThrowFrom(SQLSMALLINT type, SQLHANDLE handle, const std::string& context) {
  auto records = ReadDiagnostics(type, handle);
  // A handle without records still throws: the DbError then has the context, an empty SQLSTATE and
  // native code 0.
  throw DbError(context, records.empty() ? Diagnostic{} : records.front());
}

}  // namespace cvd::db::detail
