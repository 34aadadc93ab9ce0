/*
 * Times bulk inserts of one repeated EventTrap row along four routes: sqlite3 directly, an ODBC
 * driver, psql's COPY, and the receiver's own TrapInsert. The functions share no state; each does
 * its setup first, starts a steady clock, stores the rows and turns the elapsed time into a rate.
 * The sqlite3 and ODBC routes share one insert text, so their bind order must follow its column
 * list, and the COPY route writes its fields in that same order. The tables must already exist,
 * since nothing here creates them.
 */
#include "bench/trap/store_floor.h"

#include <sql.h>
#include <sqlext.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <span>
#include <vector>

#include "db/odbc/db_error.h"
#include "receiver/core/trap_insert.h"
#include "testsupport/run_program.h"

namespace cvd::bench {

namespace {

using Clock = std::chrono::steady_clock;

// One group of nine placeholders: OdbcFloor prepares it as it stands, while SqliteFloor appends a
// further group for each extra row. A column added here also changes the 9 in SqliteFloor's index
// arithmetic, both bind lists and the COPY line.
constexpr char kInsert[] =
    "INSERT INTO EventTrap (EnterpriseOid, GenericTrap, SpecificTrap, EventTime, Community, "
    "Source, TrapTimeTicks, VarCount, EventDescription) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)";

// Reads the clock when called, so callers call it before their cleanup to keep that out of the
// rate.
double PerSecond(int count, Clock::time_point start) {
  return count / std::chrono::duration<double>(Clock::now() - start).count();
}

// A value of COPY's text format: backslash, tab and line ends escaped.
std::string CopyText(const std::string& text) {
  std::string out;
  for (char c : text) {
    // Unescaped, a tab in a description would start a new column and a line end a new row. A tab
    // becomes the two characters backslash and t, which COPY turns back into a tab.
    if (c == '\\')
      out += "\\\\";
    else if (c == '\t')
      out += "\\t";
    else if (c == '\n')
      out += "\\n";
    else if (c == '\r')
      out += "\\r";
    else
      out += c;
  }
  return out;
}

}  // namespace

double SqliteFloor(const std::filesystem::path& database, const EventTrapRow& row, int count,
                   int rowsPerStatement) {
  sqlite3* db = nullptr;
  if (sqlite3_open(database.c_str(), &db) != SQLITE_OK) return -1;
  sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", nullptr, nullptr,
               nullptr);
  // Waits up to 5 s for a lock another connection holds instead of failing at once with
  // SQLITE_BUSY.
  sqlite3_busy_timeout(db, 5000);
  // The full statement, and one for a last run shorter than it.
  auto prepare = [&](int rows) {
    std::string sql = kInsert;
    for (int i = 1; i < rows; ++i) sql += ", (?, ?, ?, ?, ?, ?, ?, ?, ?)";
    sqlite3_stmt* statement = nullptr;
    // A failed prepare leaves the statement null, which the check of `ok` below turns into a
    // result of -1.
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
      std::fprintf(stderr, "sqlite3 floor: %s\n", sqlite3_errmsg(db));
    return statement;
  };
  sqlite3_stmt* full = prepare(rowsPerStatement);
  // With 200000 rows at 256 per statement, 781 full statements leave 64 rows for this one. At one
  // row per statement nothing is left over and it stays null.
  sqlite3_stmt* rest = count % rowsPerStatement ? prepare(count % rowsPerStatement) : nullptr;
  bool ok = full != nullptr && (rest != nullptr || count % rowsPerStatement == 0);
  auto start = Clock::now();
  for (int done = 0; done < count && ok;) {
    // `done` moves in steps of rowsPerStatement and must land on each multiple of 256. With 3 rows
    // per statement it would go from 255 to 258 and first meet a boundary at 768.
    if (done % kRowsPerTransaction == 0) sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    const int rows = std::min(rowsPerStatement, count - done);
    sqlite3_stmt* insert = rows == rowsPerStatement ? full : rest;
    for (int r = 0; r < rows; ++r) {
      // Parameters count from 1, nine to a row: row 0 takes 1 to 9, row 2 takes 19 to 27.
      const int n = 9 * r;
      // SQLITE_STATIC makes sqlite3 keep the pointer rather than copy the text, so `row` must stay
      // unchanged until the step is done.
      sqlite3_bind_text(insert, n + 1, row.enterpriseOid.c_str(), -1, SQLITE_STATIC);
      sqlite3_bind_int(insert, n + 2, row.genericTrap);
      sqlite3_bind_int(insert, n + 3, row.specificTrap);
      sqlite3_bind_int(insert, n + 4, row.eventTime);
      sqlite3_bind_text(insert, n + 5, row.community.c_str(), -1, SQLITE_STATIC);
      sqlite3_bind_text(insert, n + 6, row.source.c_str(), -1, SQLITE_STATIC);
      sqlite3_bind_int64(insert, n + 7, row.trapTimeTicks);
      sqlite3_bind_int(insert, n + 8, row.varCount);
      sqlite3_bind_text(insert, n + 9, row.eventDescription.c_str(), -1, SQLITE_STATIC);
    }
    ok = sqlite3_step(insert) == SQLITE_DONE;
    // A statement that has been stepped must be reset before its parameters can be bound again for
    // the next round.
    sqlite3_reset(insert);
    done += rows;
    // The second condition commits a last transaction of fewer than 256 rows.
    if (done % kRowsPerTransaction == 0 || done == count)
      sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  }
  // Taken before the close, which may checkpoint the write-ahead log and would add that time to
  // the inserts.
  double rate = PerSecond(count, start);
  sqlite3_finalize(full);
  sqlite3_finalize(rest);
  sqlite3_close(db);
  return ok ? rate : -1;
}

double OdbcFloor(const std::string& dataSource, const EventTrapRow& row, int count) {
  SQLHENV env = SQL_NULL_HENV;
  SQLHDBC dbc = SQL_NULL_HDBC;
  SQLHSTMT stmt = SQL_NULL_HSTMT;
  SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
  // The ODBC version has to be set before a connection handle can be allocated from the
  // environment.
  SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
  std::string connect = "DSN=" + dataSource + ";";
  double rate = -1;
  if (SQL_SUCCEEDED(SQLDriverConnect(dbc, nullptr, (SQLCHAR*)connect.c_str(), SQL_NTS, nullptr, 0,
                                     nullptr, SQL_DRIVER_NOPROMPT))) {
    // Otherwise each execution would be a transaction of its own.
    SQLSetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF),
                      0);
    SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt);
    // Values bound once by address; each execution reads them again.
    std::string texts[4] = {row.enterpriseOid, row.community, row.source, row.eventDescription};
    // The driver reads these lengths through their addresses at each execution, so they must live
    // as long as the texts and numbers bound beside them.
    SQLLEN lengths[4];
    for (int i = 0; i < 4; ++i) lengths[i] = static_cast<SQLLEN>(texts[i].size());
    SQLINTEGER generic = row.genericTrap, specific = row.specificTrap, time = row.eventTime,
               vars = row.varCount;
    SQLBIGINT ticks = row.trapTimeTicks;
    bool ok = SQL_SUCCEEDED(SQLPrepare(stmt, (SQLCHAR*)kInsert, SQL_NTS));
    auto bindText = [&](SQLUSMALLINT n, int i) {
      // An empty text is declared with column size 1, as a driver may refuse size 0; its real
      // length of 0 still goes through `lengths`.
      SQLBindParameter(stmt, n, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR,
                       texts[i].size() ? texts[i].size() : 1, 0, texts[i].data(), 0, &lengths[i]);
    };
    auto bindInt = [&](SQLUSMALLINT n, SQLINTEGER* value) {
      SQLBindParameter(stmt, n, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, value, 0, nullptr);
    };
    bindText(1, 0);
    bindInt(2, &generic);
    bindInt(3, &specific);
    bindInt(4, &time);
    bindText(5, 1);
    bindText(6, 2);
    SQLBindParameter(stmt, 7, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 0, 0, &ticks, 0, nullptr);
    bindInt(8, &vars);
    bindText(9, 3);
    auto start = Clock::now();
    for (int i = 0; i < count && ok; ++i) {
      ok = SQL_SUCCEEDED(SQLExecute(stmt));
      // `i` counts from 0, so the first commit follows i = 255, the 256th row; the second
      // condition commits a shorter last group.
      if (i % kRowsPerTransaction == kRowsPerTransaction - 1 || i == count - 1)
        SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_COMMIT);
    }
    if (ok) rate = PerSecond(count, start);
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    SQLDisconnect(dbc);
  }
  SQLFreeHandle(SQL_HANDLE_DBC, dbc);
  SQLFreeHandle(SQL_HANDLE_ENV, env);
  return rate;
}

double PsqlCopyFloor(const std::string& host, const std::string& port, const std::string& user,
                     const std::string& database, const std::filesystem::path& folder,
                     const EventTrapRow& row, int count) {
  const std::filesystem::path file = folder / "eventtrap.copy";
  {
    const std::string line = CopyText(row.enterpriseOid) + '\t' + std::to_string(row.genericTrap) +
                             '\t' + std::to_string(row.specificTrap) + '\t' +
                             std::to_string(row.eventTime) + '\t' + CopyText(row.community) + '\t' +
                             CopyText(row.source) + '\t' + std::to_string(row.trapTimeTicks) +
                             '\t' + std::to_string(row.varCount) + '\t' +
                             CopyText(row.eventDescription) + '\n';
    // The enclosing block closes the stream, so the whole file is flushed before psql opens it and
    // the writing stays outside the timed part.
    std::ofstream out(file, std::ios::binary);
    for (int i = 0; i < count; ++i) out << line;
  }
  // \copy has psql itself read the file, so the server needs no access to `folder`.
  const std::string copy =
      "\\copy EventTrap (EnterpriseOid, GenericTrap, SpecificTrap, EventTime, Community, Source, "
      "TrapTimeTicks, VarCount, EventDescription) FROM '" +
      file.string() + "'";
  auto start = Clock::now();
  // -X skips the user's psqlrc, whose settings could change the run.
  auto result = cvd::testing::RunProgram(
      "/usr/bin/psql", {"-X", "-q", "-v", "ON_ERROR_STOP=1", "-h", host, "-p", port, "-U", user,
                        "-d", database, "-c", copy});
  double rate = PerSecond(count, start);
  std::filesystem::remove(file);
  if (result.exitCode != 0) {
    std::fprintf(stderr, "psql copy: %s\n", result.err.c_str());
    return -1;
  }
  return rate;
}

double ReceiverInsertFloor(db::Connection& connection, const EventTrapRow& row, int count,
                           int rowsPerRun) {
  receiver::TrapRecord record;
  record.enterpriseOid = row.enterpriseOid;
  record.genericTrap = row.genericTrap;
  record.specificTrap = row.specificTrap;
  record.community = row.community;
  record.source = row.source;
  record.timeStamp = static_cast<std::uint32_t>(row.trapTimeTicks);
  record.varbinds.resize(static_cast<std::size_t>(row.varCount));  // only their number is stored
  record.varbindsText = row.eventDescription;
  // Every pointer names the same record, so a run costs no copies, but `record` must outlive the
  // inserts.
  const std::vector<const receiver::TrapRecord*> run(static_cast<std::size_t>(rowsPerRun), &record);
  receiver::TrapInsert insert(connection);
  auto start = Clock::now();
  try {
    for (int done = 0; done < count; done += rowsPerRun) {
      // The last run is cut to what is left: 1000 rows in runs of 256 go as 256, 256, 256 and 232.
      const auto rows = static_cast<std::size_t>(std::min(rowsPerRun, count - done));
      db::Transaction transaction(connection);
      insert.insertAll(std::span(run).first(rows), row.eventTime);
      transaction.commit();
    }
  } catch (const db::DbError& error) {
    std::fprintf(stderr, "receiver insert floor: %s\n", error.what());
    return -1;
  }
  return PerSecond(count, start);
}

}  // namespace cvd::bench
