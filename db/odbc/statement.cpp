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

// Text values are bound as the database will store them (text_value.h).
Param Normalised(const Param& param) {
  if (auto* text = std::get_if<Param::Text>(&param.value())) {
    return Param(CutUtf8Characters(ToValidUtf8(text->text), kTextColumnCharacters));
  }
  if (auto* memo = std::get_if<Memo>(&param.value())) return Param(Memo{ToValidUtf8(memo->text)});
  return param;
}

}  // namespace

Statement::Statement(Connection& connection, std::string_view sql)
    : connection_(connection), sql_(sql) {
  SQLHANDLE stmt = SQL_NULL_HANDLE;
  if (!Succeeded(SQLAllocHandle(SQL_HANDLE_STMT, connection.handle(), &stmt))) {
    ThrowFrom(SQL_HANDLE_DBC, connection.handle(), "cannot allocate a statement");
  }
  handle_ = Handle(SQL_HANDLE_STMT, stmt);
  SQLRETURN rc = SQLPrepare(stmt, reinterpret_cast<SQLCHAR*>(sql_.data()),
                            static_cast<SQLINTEGER>(sql_.size()));
  if (!Succeeded(rc))
    ThrowFrom(SQL_HANDLE_STMT, stmt, "cannot prepare \"" + Shortened(sql_) + "\"");
}

std::int64_t Statement::execute(const std::vector<Param>& params) {
  SQLHSTMT stmt = handle_.get();
  if (cursorOpen_) SQLFreeStmt(stmt, SQL_CLOSE);
  cursorOpen_ = false;
  names_.reset();
  diagnostics_.clear();
  SQLFreeStmt(stmt, SQL_RESET_PARAMS);

  // Everything the driver reads at execute time lives in bound_ and indicators_, which are
  // not resized after binding.
  bound_.clear();
  for (const auto& param : params) bound_.push_back(Normalised(param).value());
  indicators_.assign(bound_.size(), 0);
  for (std::size_t i = 0; i < bound_.size(); ++i) {
    auto number = static_cast<SQLUSMALLINT>(i + 1);
    SQLLEN& indicator = indicators_[i];
    SQLRETURN rc = SQL_SUCCESS;
    std::visit(
        [&](auto& value) {
          using T = std::decay_t<decltype(value)>;
          if constexpr (std::is_same_v<T, Param::Null>) {
            indicator = SQL_NULL_DATA;
            rc = SQLBindParameter(stmt, number, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 1, 0,
                                  nullptr, 0, &indicator);
          } else if constexpr (std::is_same_v<T, Param::Text> || std::is_same_v<T, Memo>) {
            std::string& text = value.text;
            indicator = static_cast<SQLLEN>(text.size());
            SQLSMALLINT sqlType = std::is_same_v<T, Memo> ? SQL_LONGVARCHAR : SQL_VARCHAR;
            rc = SQLBindParameter(stmt, number, SQL_PARAM_INPUT, SQL_C_CHAR, sqlType,
                                  std::max<SQLULEN>(text.size(), 1), 0, text.data(),
                                  static_cast<SQLLEN>(text.size()), &indicator);
          } else if constexpr (std::is_same_v<T, std::int32_t>) {
            rc = SQLBindParameter(stmt, number, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0,
                                  &value, 0, &indicator);
          } else if constexpr (std::is_same_v<T, std::int64_t>) {
            rc = SQLBindParameter(stmt, number, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 0, 0,
                                  &value, 0, &indicator);
          } else {
            rc = SQLBindParameter(stmt, number, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 0, 0,
                                  &value, 0, &indicator);
          }
        },
        bound_[i]);
    if (!Succeeded(rc)) {
      ThrowFrom(
          SQL_HANDLE_STMT, stmt,
          "cannot bind parameter " + std::to_string(i + 1) + " of \"" + Shortened(sql_) + "\"");
    }
  }

  SQLRETURN rc = SQLExecute(stmt);
  if (rc == SQL_NO_DATA) return 0;  // a searched UPDATE or DELETE that found no row
  if (!Succeeded(rc))
    ThrowFrom(SQL_HANDLE_STMT, stmt, "statement failed: \"" + Shortened(sql_) + "\"");
  if (rc == SQL_SUCCESS_WITH_INFO) diagnostics_ = detail::ReadDiagnostics(SQL_HANDLE_STMT, stmt);
  cursorOpen_ = true;

  SQLLEN count = -1;
  if (!Succeeded(SQLRowCount(stmt, &count))) count = -1;
  return count;
}

void Statement::describeResult() {
  SQLHSTMT stmt = handle_.get();
  SQLSMALLINT columns = 0;
  if (!Succeeded(SQLNumResultCols(stmt, &columns))) {
    ThrowFrom(SQL_HANDLE_STMT, stmt, "cannot read the result of \"" + Shortened(sql_) + "\"");
  }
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
    SQLFreeStmt(stmt, SQL_CLOSE);
    cursorOpen_ = false;
    return std::nullopt;
  }
  if (!Succeeded(rc))
    ThrowFrom(SQL_HANDLE_STMT, stmt, "cannot fetch from \"" + Shortened(sql_) + "\"");
  std::vector<std::optional<std::string>> values;
  values.reserve(names.size());
  for (std::size_t c = 1; c <= names.size(); ++c)
    values.push_back(readColumn(static_cast<SQLUSMALLINT>(c)));
  return Row(names_, std::move(values));
}

}  // namespace cvd::db

namespace cvd::db {

void Statement::setQueryTimeout(std::chrono::seconds limit) {
  SQLHSTMT stmt = handle_.get();
  SQLRETURN rc =
      SQLSetStmtAttr(stmt, SQL_ATTR_QUERY_TIMEOUT,
                     reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(limit.count())), 0);
  if (!Succeeded(rc)) ThrowFrom(SQL_HANDLE_STMT, stmt, "cannot set the query time-out");
}

}  // namespace cvd::db
