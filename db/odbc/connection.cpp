#include "db/odbc/connection.h"

#include <odbcinst.h>

#include <algorithm>
#include <cctype>
#include <map>

#include "db/odbc/statement.h"

namespace cvd::db {

using detail::Handle;
using detail::Succeeded;
using detail::ThrowFrom;

namespace {

// The keywords of a connection string, upper-cased, with their values; a value in braces may
// hold ';' and "}}" for '}'.
std::map<std::string, std::string> Keywords(std::string_view text) {
  std::map<std::string, std::string> keywords;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t equals = text.find('=', at);
    if (equals == std::string_view::npos) break;
    std::string key(text.substr(at, equals - at));
    for (auto& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    std::string value;
    at = equals + 1;
    if (at < text.size() && text[at] == '{') {
      for (++at; at < text.size(); ++at) {
        if (text[at] == '}' && (at + 1 >= text.size() || text[at + 1] != '}')) break;
        if (text[at] == '}') ++at;
        value += text[at];
      }
      at = text.find(';', at);
    } else {
      const std::size_t end = text.find(';', at);
      value = std::string(text.substr(at, end - at));
      at = end;
    }
    keywords[key] = value;
    if (at != std::string_view::npos) ++at;
  }
  return keywords;
}

// The data source named in `source`, for messages: the name itself, or the DSN entry of a
// connection string. Nothing else of a connection string is ever shown.
std::string SourceLabel(std::string_view source) {
  if (source.find('=') == std::string_view::npos)
    return "data source \"" + std::string(source) + "\"";
  const auto keywords = Keywords(source);
  const auto dsn = keywords.find("DSN");
  if (dsn == keywords.end()) return "the database of the connection string";
  return "data source \"" + dsn->second + "\"";
}

// The connection string to hand the driver manager: a data source name becomes "DSN=<name>;",
// and a string that names a data source but no driver gets the driver that the data source
// names in odbc.ini now, in front. unixODBC's driver manager keeps what it read of odbc.ini
// for 20 seconds in a copy of its own, which a registration in this process does not refresh:
// a data source registered again with another driver (PostgreSQL after SQLite, as a test
// program or a set-up tool does) would still be opened with the driver it had before. The
// installer library reads the file as it stands; given the driver, the driver manager loads it
// by that name, and the driver reads the rest of the data source itself. A name that odbc.ini
// does not hold is left to the driver manager, which says so.
std::string ConnectionText(std::string_view source) {
  std::string text(source);
  if (source.find('=') == std::string_view::npos) text = "DSN=" + text + ";";
  const auto keywords = Keywords(text);
  const auto dsn = keywords.find("DSN");
  if (dsn == keywords.end() || keywords.contains("DRIVER")) return text;
  char driver[1024] = {};
  SQLGetPrivateProfileString(dsn->second.c_str(), "Driver", "", driver, sizeof driver, "ODBC.INI");
  if (driver[0] == '\0') return text;
  std::string braced = "DRIVER={";
  for (const char* c = driver; *c; ++c)
    braced += *c == '}' ? std::string("}}") : std::string(1, *c);
  return braced + "};" + text;
}

Engine EngineFromName(std::string_view dbms) {
  if (dbms.find("SQLite") != std::string_view::npos) return Engine::SQLite;
  if (dbms.find("PostgreSQL") != std::string_view::npos) return Engine::PostgreSQL;
  return Engine::Other;
}

}  // namespace

std::string_view EngineName(Engine engine) {
  switch (engine) {
    case Engine::SQLite:
      return "SQLite";
    case Engine::PostgreSQL:
      return "PostgreSQL";
    case Engine::Other:
      break;
  }
  return "other";
}

Environment::Environment() {
  SQLHANDLE env = SQL_NULL_HANDLE;
  if (!Succeeded(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env))) {
    throw DbError("cannot set up the ODBC environment", Diagnostic{});
  }
  handle_ = Handle(SQL_HANDLE_ENV, env);
  SQLRETURN rc =
      SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  if (!Succeeded(rc)) ThrowFrom(SQL_HANDLE_ENV, env, "cannot select ODBC version 3");
}

Connection::Connection(const Environment& env, std::string_view source,
                       std::chrono::seconds loginTimeout)
    : env_(&env), source_(source), loginTimeout_(loginTimeout) {
  open();
  engine_ = EngineFromName(infoText(SQL_DBMS_NAME));
}

void Connection::open() {
  SQLHANDLE dbc = SQL_NULL_HANDLE;
  if (!Succeeded(SQLAllocHandle(SQL_HANDLE_DBC, env_->handle(), &dbc))) {
    ThrowFrom(SQL_HANDLE_ENV, env_->handle(), "cannot allocate a connection");
  }
  handle_ = Handle(SQL_HANDLE_DBC, dbc);
  SQLSetConnectAttr(dbc, SQL_ATTR_LOGIN_TIMEOUT,
                    reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(loginTimeout_.count())), 0);

  const std::string label = SourceLabel(source_);
  if (source_.find('=') == std::string::npos &&
      source_.find_first_of(";{}") != std::string::npos) {
    throw DbError(label + " is not a valid data source name", Diagnostic{});
  }
  std::string text = ConnectionText(source_);
  // The completed connection string is not asked for: it would hold the password.
  SQLRETURN rc = SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR*>(text.data()),
                                  static_cast<SQLSMALLINT>(text.size()), nullptr, 0, nullptr,
                                  SQL_DRIVER_NOPROMPT);
  if (!Succeeded(rc)) {
    auto records = detail::ReadDiagnostics(SQL_HANDLE_DBC, dbc);
    Diagnostic first = records.empty() ? Diagnostic{} : records.front();
    if (first.sqlState == "IM002") throw DbError(label + " is not defined", first);
    throw DbError("cannot connect to " + label, first);
  }
  connected_ = true;
}

Connection::~Connection() {
  if (inTransaction_) {
    try {
      end(false);
    } catch (const DbError&) {
      // Disconnecting drops the transaction anyway.
    }
  }
  if (connected_) SQLDisconnect(handle_.get());
}

void BackOff::failed(Clock::time_point now) {
  next_ = now + wait_;
  wait_ = std::min(wait_ * 2, waits_.longestWait);
}

void BackOff::reset() {
  wait_ = waits_.firstWait;
  next_ = {};
}

void Connection::reconnectWhenLost(ReconnectWaits waits) {
  reconnects_ = true;
  backOff_ = BackOff(waits);
}

bool Connection::lostBy(const DbError& error) const {
  if (error.isConnectionLost()) return true;
  if (!reconnects_ || lost_) return lost_;
  SQLUINTEGER dead = SQL_CD_FALSE;
  SQLRETURN rc = SQLGetConnectAttr(handle_.get(), SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr);
  return Succeeded(rc) && dead == SQL_CD_TRUE;
}

DbError Connection::markLost(const DbError& error) {
  DbError loss = error.isConnectionLost()
                     ? error
                     : DbError("the connection to the database was lost",
                               Diagnostic{"08S01", error.nativeCode(), error.driverMessage()});
  if (reconnects_ && !lost_) {
    lost_ = true;
    lastFailure_ = loss;
    backOff_.reset();  // the first attempt is due at once
  }
  return loss;
}

void Connection::detach(Statement* statement) {
  std::erase(statements_, statement);
}

void Connection::ensureOpen() {
  if (!lost_) return;
  // Inside a transaction the loss stands until the transaction has ended: a connection made
  // again would run the rest of it as separate statements.
  if (inTransaction_ || !backOff_.due()) throw *lastFailure_;
  try {
    // The statements let go of their handles while the old connection still exists.
    for (Statement* statement : statements_) statement->release();
    if (connected_) SQLDisconnect(handle_.get());
    connected_ = false;
    handle_.reset();
    open();
  } catch (const DbError& error) {
    backOff_.failed();
    lastFailure_ = error;
    throw;
  }
  lost_ = false;
  lastFailure_.reset();
  backOff_.reset();
}

bool Connection::reconnect() {
  if (!lost_) return true;
  if (inTransaction_) return false;
  try {
    ensureOpen();
    return true;
  } catch (const DbError&) {
    return false;
  }
}

std::string Connection::infoText(SQLUSMALLINT infoType) const {
  SQLCHAR text[256] = {};
  SQLSMALLINT length = 0;
  if (!Succeeded(SQLGetInfo(handle_.get(), infoType, text, sizeof text, &length))) return {};
  return reinterpret_cast<char*>(text);
}

bool Connection::readOnly() const { return infoText(SQL_DATA_SOURCE_READ_ONLY).starts_with('Y'); }

bool Connection::supportsTransactions() const {
  SQLUSMALLINT capable = SQL_TC_NONE;
  SQLRETURN rc = SQLGetInfo(handle_.get(), SQL_TXN_CAPABLE, &capable, sizeof capable, nullptr);
  return Succeeded(rc) && capable != SQL_TC_NONE;
}

std::int64_t Connection::execute(std::string_view sql, const std::vector<Param>& params) {
  Statement statement(*this, sql);
  return statement.execute(params);
}

std::vector<Row> Connection::query(std::string_view sql, const std::vector<Param>& params) {
  Statement statement(*this, sql);
  statement.execute(params);
  std::vector<Row> rows;
  while (auto row = statement.fetch()) rows.push_back(std::move(*row));
  return rows;
}

std::optional<Row> Connection::queryOne(std::string_view sql, const std::vector<Param>& params) {
  Statement statement(*this, sql);
  statement.execute(params);
  return statement.fetch();
}

std::int64_t Connection::insertReturningKey(std::string_view sql, std::string_view keyColumn,
                                            const std::vector<Param>& params) {
  if (engine_ == Engine::SQLite) {
    // The SQLite driver returns no rows for INSERT ... RETURNING.
    execute(sql, params);
    return queryOne("SELECT last_insert_rowid()")->int64(0);
  }
  std::string text(sql);
  text += " RETURNING ";
  text += keyColumn;
  auto row = queryOne(text, params);
  if (!row) throw DbError("the insert returned no key", Diagnostic{});
  return row->int64(0);
}

void Connection::begin(bool write) {
  if (inTransaction_)
    throw DbError("a transaction is already open on this connection", Diagnostic{});
  ensureOpen();
  if (engine_ == Engine::SQLite) {
    execute(write ? "BEGIN IMMEDIATE" : "BEGIN");
  } else {
    SQLRETURN rc = SQLSetConnectAttr(handle_.get(), SQL_ATTR_AUTOCOMMIT,
                                     reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0);
    if (!Succeeded(rc)) ThrowFrom(SQL_HANDLE_DBC, handle_.get(), "cannot begin a transaction");
  }
  inTransaction_ = true;
}

void Connection::end(bool commit) {
  inTransaction_ = false;
  if (lost_) {
    // The server dropped the transaction with the connection.
    if (commit) throw *lastFailure_;
    return;
  }
  if (engine_ == Engine::SQLite) {
    execute(commit ? "COMMIT" : "ROLLBACK");
    return;
  }
  SQLRETURN rc = SQLEndTran(SQL_HANDLE_DBC, handle_.get(), commit ? SQL_COMMIT : SQL_ROLLBACK);
  SQLSetConnectAttr(handle_.get(), SQL_ATTR_AUTOCOMMIT,
                    reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
  if (!Succeeded(rc)) {
    try {
      ThrowFrom(SQL_HANDLE_DBC, handle_.get(),
                commit ? "cannot commit the transaction" : "cannot roll back the transaction");
    } catch (const DbError& error) {
      if (lostBy(error)) throw markLost(error);
      throw;
    }
  }
}

Transaction::Transaction(Connection& connection, Kind kind) : connection_(connection) {
  connection_.begin(kind == Kind::Write);
}

Transaction::~Transaction() {
  if (!open_) return;
  try {
    connection_.end(false);
  } catch (const DbError&) {
    // Nothing more can be done for a transaction that cannot even be rolled back.
  }
}

void Transaction::commit() {
  if (!open_) throw DbError("the transaction has already ended", Diagnostic{});
  open_ = false;
  connection_.end(true);
}

void Transaction::rollback() {
  if (!open_) throw DbError("the transaction has already ended", Diagnostic{});
  open_ = false;
  connection_.end(false);
}

}  // namespace cvd::db
