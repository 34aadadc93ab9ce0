/*
 * Runs one SQL text over ODBC and can prepare it again on a new handle after its connection was
 * lost. The constructor and execute go through onConnection, which has the connection open and the
 * text prepared before the step runs. executeOnce copies the parameters into bound_, whose
 * addresses the driver keeps, and marks the cursor open; fetch then reads rows until the end
 * closes it. A new execute discards the previous result, so its rows must be fetched first.
 */
#include "db/odbc/statement.h"

#include <variant>

#include "db/odbc/text_value.h"

namespace cvd::db {

using detail::Handle;
using detail::Succeeded;
using detail::ThrowFrom;

namespace {

std::string Shortened(const std::string& sql) {
  constexpr std::size_t kShown = 160;
  return sql.size() <= kShown ? sql : sql.substr(0, kShown) + "...";
}

// Room a text buffer gets at its first binding: a full Text column in two-byte characters,
// so that most later values fit without a new binding.
constexpr std::size_t kTextBufferBytes = 2 * kTextColumnCharacters;

}  // namespace

// At most two tries are made, since again is cleared before the second, which prepares anew if the
// handle was released. An error that lostBy does not count as a loss passes through unchanged; a
// loss reaches the caller as the error markLost returned.
template <class Step>
auto Statement::onConnection(bool again, Step step) {
  for (;;) {
    try {
      connection_.ensureOpen();
      if (handle_.get() == SQL_NULL_HANDLE) prepare();
      return step();
    } catch (const DbError& error) {
      if (!connection_.lostBy(error)) throw;
      DbError loss = connection_.markLost(error);
      if (!again || !connection_.mayRunAgain()) throw loss;
      again = false;
    }
  }
}

Statement::Statement(Connection& connection, std::string_view sql)
    : connection_(connection), sql_(sql), queryTimeout_(connection.queryTimeout()) {
  connection_.attach(this);
  try {
    // The empty step leaves just opening and preparing, so an error the driver reports on
    // preparing comes from the constructor and not from the first execute.
    onConnection(connection_.mayRunAgain(), [] { return 0; });
  } catch (...) {
    // A constructor that throws gets no destructor call, so without this the connection would keep
    // the address of a dead statement.
    connection_.detach(this);
    throw;
  }
}

Statement::~Statement() { connection_.detach(this); }

void Statement::prepare() {
  SQLHANDLE stmt = SQL_NULL_HANDLE;
  if (!Succeeded(SQLAllocHandle(SQL_HANDLE_STMT, connection_.handle(), &stmt))) {
    ThrowFrom(SQL_HANDLE_DBC, connection_.handle(), "cannot allocate a statement");
  }
  handle_ = Handle(SQL_HANDLE_STMT, stmt);
  SQLRETURN rc = SQLPrepare(stmt, reinterpret_cast<SQLCHAR*>(sql_.data()),
                            static_cast<SQLINTEGER>(sql_.size()));
  if (!Succeeded(rc)) {
    // A handle that holds no prepared text is not kept: the next run prepares again.
    try {
      // ThrowFrom reads the records from stmt, so it has to run before the handle is freed.
      ThrowFrom(SQL_HANDLE_STMT, stmt, "cannot prepare \"" + Shortened(sql_) + "\"");
    } catch (...) {
      handle_.reset();
      throw;
    }
  }
  // The time-out belongs to the handle, so a new one needs it set; 0 is the ODBC default and needs
  // no call.
  if (queryTimeout_.count() > 0) applyQueryTimeout();
}

void Statement::release() {
  // The handle goes first, and with it the driver's addresses into bound_. Emptying bound_ makes
  // the next execute with parameters start from unbound markers on the new handle.
  handle_.reset();
  bound_.clear();
  names_.reset();
  cursorOpen_ = false;
}

std::int64_t Statement::execute(const std::vector<Param>& params) {
  return onConnection(connection_.mayRunAgain(), [&] { return executeOnce(params); });
}

std::int64_t Statement::executeOnce(const std::vector<Param>& params) {
  SQLHSTMT stmt = handle_.get();
  // ODBC refuses to execute while a cursor is open, as it is when the last result was not fetched
  // to its end.
  if (cursorOpen_) SQLFreeStmt(stmt, SQL_CLOSE);
  cursorOpen_ = false;
  names_.reset();
  diagnostics_.clear();
  if (bound_.size() != params.size()) {
    // The driver must forget the old addresses before the buffers are freed. Later runs with the
    // same count leave bound_ where it is.
    SQLFreeStmt(stmt, SQL_RESET_PARAMS);
    bound_.clear();
    bound_.resize(params.size());
  }
  for (std::size_t i = 0; i < params.size(); ++i) bindValue(i, params[i]);

  const auto giveUpAt = std::chrono::steady_clock::now() + queryTimeout_;
  SQLRETURN rc;
  for (;;) {
    rc = SQLExecute(stmt);
    if (rc == SQL_NO_DATA) return 0;  // a searched UPDATE or DELETE that found no row
    if (Succeeded(rc)) break;
    try {
      // Thrown and caught at once to get the driver's record as a DbError that isBusy can judge.
      // With a limit of 30 seconds, a lock failure after 12 seconds runs the statement again; one
      // after 31 is passed on.
      ThrowFrom(SQL_HANDLE_STMT, stmt, "statement failed: \"" + Shortened(sql_) + "\"");
    } catch (const DbError& error) {
      // Only a time-out of our own makes a locked database worth another try (see
      // setQueryTimeout); without one the caller decides.
      if (queryTimeout_.count() == 0 || !error.isBusy() ||
          std::chrono::steady_clock::now() >= giveUpAt)
        throw;
    }
  }
  if (rc == SQL_SUCCESS_WITH_INFO) diagnostics_ = detail::ReadDiagnostics(SQL_HANDLE_STMT, stmt);
  cursorOpen_ = true;

  SQLLEN count = -1;
  if (!Succeeded(SQLRowCount(stmt, &count))) count = -1;
  return count;
}

void Statement::bindValue(std::size_t index, const Param& param) {
  using Kind = BoundValue::Kind;
  BoundValue& slot = bound_[index];
  // What the marker must be bound as for this value, and the value copied into the buffer.
  Kind kind = Kind::Null;
  std::visit(
      [&](const auto& value) {
        using T = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<T, Param::Null>) {
          slot.indicator = SQL_NULL_DATA;
        } else if constexpr (std::is_same_v<T, Memo>) {
          kind = Kind::Memo;
          AssignValidUtf8(slot.text, value.text);
        } else if constexpr (std::is_same_v<T, Param::Text> || std::is_same_v<T, Param::TextView>) {
          // Text values are bound as the database will store them (text_value.h).
          kind = Kind::Text;
          AssignValidUtf8(slot.text, value.text);
          slot.text = CutUtf8Characters(std::move(slot.text), kTextColumnCharacters);
        } else if constexpr (std::is_same_v<T, std::int32_t>) {
          kind = Kind::Int32;
          slot.int32 = value;
        } else if constexpr (std::is_same_v<T, std::int64_t>) {
          kind = Kind::Int64;
          slot.int64 = value;
        } else {
          kind = Kind::Double;
          slot.real = value;
        }
      },
      param.value());
  if (kind == Kind::Text || kind == Kind::Memo) {
    // The length counts bytes, so the driver needs no closing NUL and "é" gives 2.
    slot.indicator = static_cast<SQLLEN>(slot.text.size());
  } else if (kind != Kind::Null) {
    slot.indicator = 0;
  }

  // A NULL goes through whatever binding the marker has; other values keep a binding of their
  // kind as long as the text buffer it names is still the one that holds the value.
  if (kind == Kind::Null && slot.kind != Kind::Unbound) return;
  // A number lives in a field of the slot, whose address stays the same, so the new value is
  // already in place. The values 5, NULL, 7 bind the marker once: NULL changes just the indicator.
  if (kind == slot.kind && (kind != Kind::Text && kind != Kind::Memo)) return;
  // Assigning or cutting a text can move its buffer, and the driver would then read the old
  // address.
  if (kind == slot.kind && slot.boundText == slot.text.data()) return;

  slot.kind = Kind::Unbound;  // until the driver has taken the new binding
  SQLHSTMT stmt = handle_.get();
  auto number = static_cast<SQLUSMALLINT>(index + 1);
  SQLRETURN rc = SQL_SUCCESS;
  switch (kind) {
    case Kind::Null:
      rc = SQLBindParameter(stmt, number, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 1, 0, nullptr,
                            0, &slot.indicator);
      break;
    case Kind::Text:
    case Kind::Memo: {
      // Reserving may move the text, so it comes before data() is taken. The capacity is bound as
      // the size and the indicator has the actual length, so a longer value that still fits needs
      // no new binding.
      if (slot.text.capacity() < kTextBufferBytes) slot.text.reserve(kTextBufferBytes);
      SQLSMALLINT sqlType = kind == Kind::Memo ? SQL_LONGVARCHAR : SQL_VARCHAR;
      rc = SQLBindParameter(stmt, number, SQL_PARAM_INPUT, SQL_C_CHAR, sqlType,
                            slot.text.capacity(), 0, slot.text.data(),
                            static_cast<SQLLEN>(slot.text.capacity()), &slot.indicator);
      slot.boundText = slot.text.data();
      break;
    }
    case Kind::Int32:
      rc = SQLBindParameter(stmt, number, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0,
                            &slot.int32, 0, &slot.indicator);
      break;
    case Kind::Int64:
      rc = SQLBindParameter(stmt, number, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 0, 0,
                            &slot.int64, 0, &slot.indicator);
      break;
    case Kind::Double:
      rc = SQLBindParameter(stmt, number, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 0, 0,
                            &slot.real, 0, &slot.indicator);
      break;
    case Kind::Unbound:
      break;
  }
  if (!Succeeded(rc)) {
    ThrowFrom(
        SQL_HANDLE_STMT, stmt,
        "cannot bind parameter " + std::to_string(index + 1) + " of \"" + Shortened(sql_) + "\"");
  }
  slot.kind = kind;
}

void Statement::describeResult() {
  SQLHSTMT stmt = handle_.get();
  SQLSMALLINT columns = 0;
  if (!Succeeded(SQLNumResultCols(stmt, &columns))) {
    ThrowFrom(SQL_HANDLE_STMT, stmt, "cannot read the result of \"" + Shortened(sql_) + "\"");
  }
  // Each result gets a new list instead of a refilled one, because rows already handed out share
  // the old.
  auto names = std::make_shared<std::vector<std::string>>();
  for (SQLSMALLINT c = 1; c <= columns; ++c) {
    SQLCHAR name[256] = {};
    SQLSMALLINT length = 0, type = 0, digits = 0, nullable = 0;
    SQLULEN size = 0;
    SQLDescribeCol(stmt, static_cast<SQLUSMALLINT>(c), name, sizeof name, &length, &type, &size,
                   &digits, &nullable);
    names->push_back(reinterpret_cast<char*>(name));
  }
  names_ = std::move(names);
}

const std::vector<std::string>& Statement::columnNames() {
  // Read at the first request after an execute and then kept; the reference returned is good until
  // the next execute drops the list.
  if (!names_) describeResult();
  return *names_;
}

std::optional<std::string> Statement::readColumn(SQLUSMALLINT column) {
  SQLHSTMT stmt = handle_.get();
  std::string value;
  char buffer[4096];
  for (;;) {
    SQLLEN indicator = 0;
    SQLRETURN rc = SQLGetData(stmt, column, SQL_C_CHAR, buffer, sizeof buffer, &indicator);
    if (rc == SQL_NO_DATA) break;
    if (!Succeeded(rc)) {
      ThrowFrom(SQL_HANDLE_STMT, stmt,
                "cannot read column " + std::to_string(column) + " of \"" + Shortened(sql_) + "\"");
    }
    if (indicator == SQL_NULL_DATA) return std::nullopt;
    // The indicator gives the bytes that were left before this call. A value of 10000 bytes
    // reports 10000, 5905 and 1810: two full pieces of 4095, then the last 1810.
    bool more = indicator == SQL_NO_TOTAL || indicator >= static_cast<SQLLEN>(sizeof buffer);
    if (!more) {
      value.append(buffer, static_cast<std::size_t>(indicator));
      break;
    }
    value.append(buffer, sizeof buffer - 1);  // the driver ended the piece with NUL
  }
  return value;
}

std::optional<Row> Statement::fetch() {
  if (!cursorOpen_) return std::nullopt;
  const auto& names = columnNames();
  if (names.empty()) return std::nullopt;  // the statement has no result set
  SQLHSTMT stmt = handle_.get();
  SQLRETURN rc = SQLFetch(stmt);
  if (rc == SQL_NO_DATA) {
    // Closing here makes further calls return nothing instead of asking the driver past the end.
    SQLFreeStmt(stmt, SQL_CLOSE);
    cursorOpen_ = false;
    return std::nullopt;
  }
  if (!Succeeded(rc)) {
    try {
      ThrowFrom(SQL_HANDLE_STMT, stmt, "cannot fetch from \"" + Shortened(sql_) + "\"");
    } catch (const DbError& error) {
      // The rows read so far stand; the rest is not read again here.
      if (connection_.lostBy(error)) throw connection_.markLost(error);
      throw;
    }
  }
  std::vector<std::optional<std::string>> values;
  values.reserve(names.size());
  // ODBC guarantees SQLGetData only from left to right, so the columns are read in order, starting
  // at 1.
  for (std::size_t c = 1; c <= names.size(); ++c)
    values.push_back(readColumn(static_cast<SQLUSMALLINT>(c)));
  return Row(names_, std::move(values));
}

}  // namespace cvd::db

namespace cvd::db {

void Statement::setQueryTimeout(std::chrono::seconds limit) {
  queryTimeout_ = limit;
  // A statement released by its connection takes the time-out when it is prepared again.
  if (handle_.get() != SQL_NULL_HANDLE) applyQueryTimeout();
}

void Statement::applyQueryTimeout() {
  SQLHSTMT stmt = handle_.get();
  // ODBC takes a numeric attribute in the pointer argument itself: for 30 seconds the pointer's
  // value is 30.
  SQLRETURN rc =
      SQLSetStmtAttr(stmt, SQL_ATTR_QUERY_TIMEOUT,
                     reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(queryTimeout_.count())), 0);
  if (!Succeeded(rc)) ThrowFrom(SQL_HANDLE_STMT, stmt, "cannot set the query time-out");
}

}  // namespace cvd::db
