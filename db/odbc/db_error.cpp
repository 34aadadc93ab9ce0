#include "db/odbc/db_error.h"

namespace cvd::db {

namespace {

std::string Describe(const std::string& context, const Diagnostic& d) {
  std::string text = context;
  if (!d.message.empty()) text += ": " + d.message;
  if (!d.sqlState.empty()) {
    text += " (SQLSTATE " + d.sqlState + ", native " + std::to_string(d.nativeCode) + ")";
  }
  return text;
}

}  // namespace

DbError::DbError(const std::string& context, Diagnostic diagnostic)
    : std::runtime_error(Describe(context, diagnostic)), diagnostic_(std::move(diagnostic)) {}

bool DbError::isDuplicateKey() const {
  // PostgreSQL names the case exactly. The SQLite driver reports every constraint failure
  // as class 23 or as a general error, so its message tells a repeated key from the rest.
  if (sqlState() == "23505") return true;
  const std::string& m = diagnostic_.message;
  return m.find("UNIQUE constraint failed") != std::string::npos ||
         m.find("PRIMARY KEY must be unique") != std::string::npos ||
         m.find("is not unique") != std::string::npos;
}

bool DbError::isBusy() const {
  const std::string& state = sqlState();
  if (state == "55P03" || state == "40P01" || state == "40001") return true;
  // The SQLite driver reports SQLITE_BUSY and SQLITE_LOCKED as general errors with the
  // library's own text.
  const std::string& m = diagnostic_.message;
  return m.find("database is locked") != std::string::npos ||
         m.find("database table is locked") != std::string::npos ||
         m.find("database schema is locked") != std::string::npos;
}

bool DbError::isConnectionLost() const {
  const std::string& state = sqlState();
  // 57P01 administrator shut-down, 57P02 crash shut-down, 57P03 cannot connect now.
  if (state.starts_with("08") || state == "57P01" || state == "57P02" || state == "57P03")
    return true;
  // psqlODBC reports the first statement after the server ended the session as a general
  // error with libpq's text.
  const std::string& m = diagnostic_.message;
  for (const char* text :
       {"server closed the connection unexpectedly",
        "terminating connection due to administrator command", "no connection to the server",
        "connection to server was lost", "could not send data to server",
        "could not receive data from server"}) {
    if (m.find(text) != std::string::npos) return true;
  }
  return false;
}

}  // namespace cvd::db
