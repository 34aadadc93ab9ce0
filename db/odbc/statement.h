// A statement with "?" markers, run as many times as needed with new parameters.
//
//   cvd::db::Statement insert(db, "INSERT INTO Module_Table (System_Name, Module_ID) VALUES (?,
//   ?)"); insert.execute({name, 4}); cvd::db::Statement select(db, "SELECT System_Name FROM
//   System_Table ORDER BY System_Name"); select.execute(); while (auto row = select.fetch())
//   names.push_back(row->text(0));
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/odbc/connection.h"
#include "db/odbc/handle.h"
#include "db/odbc/param.h"
#include "db/odbc/row.h"

namespace cvd::db {

class Statement {
 public:
  Statement(Connection& connection, std::string_view sql);
  ~Statement();
  // The connection holds the address of each of its statements.
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  // Binds the parameters (in marker order) and runs the statement. SUCCESS_WITH_INFO counts as
  // success (its records stay in diagnostics()); an UPDATE or DELETE that touches no row
  // returns 0. Otherwise returns the driver's row count (-1 when it does not know).
  // Run again with values of the same kinds, the statement keeps its bindings and only copies
  // the new values into its buffers; a marker is bound anew when its kind changes or its text
  // outgrows the buffer.
  std::int64_t execute(const std::vector<Param>& params = {});

  // The next row of the result, or nothing after the last.
  std::optional<Row> fetch();
  // Names of the result's columns, in order (PostgreSQL gives them in lower case).
  const std::vector<std::string>& columnNames();

  // Diagnostics of the last execute that succeeded with information.
  const std::vector<Diagnostic>& diagnostics() const { return diagnostics_; }
  const std::string& sql() const { return sql_; }

  // Gives up an execute that has not ended after `limit` (0: no limit; a new statement starts
  // with its connection's queryTimeout()). psqlODBC cancels the statement on the server. The
  // SQLite driver accepts the setting and ignores it: there a statement waits for a lock only
  // as long as the data source's busy time-out and then fails as locked, so execute runs it
  // again until `limit` has passed.
  void setQueryTimeout(std::chrono::seconds limit);

 private:
  friend class Connection;
  // One marker's buffer and binding, kept between executions: the driver holds the addresses
  // of `text`, the number fields and `indicator`, and reads them at every execute.
  struct BoundValue {
    enum class Kind { Unbound, Null, Text, Memo, Int32, Int64, Double };
    Kind kind = Kind::Unbound;        // what the marker is bound as
    const char* boundText = nullptr;  // the text buffer the binding names
    std::string text;
    std::int32_t int32 = 0;
    std::int64_t int64 = 0;
    double real = 0;
    SQLLEN indicator = 0;
  };

  // Allocates the handle on the connection as it is now and prepares the text.
  void prepare();
  // Lets go of the handle (the connection is about to be made again); the next run prepares
  // the statement again on the new one.
  void release();
  // Runs `step` on a prepared handle. A loss of the connection is told to the connection;
  // with `again` the step runs once more when the connection could be made again.
  template <class Step>
  auto onConnection(bool again, Step step);
  std::int64_t executeOnce(const std::vector<Param>& params);
  void applyQueryTimeout();
  void bindValue(std::size_t index, const Param& param);
  void describeResult();
  std::optional<std::string> readColumn(SQLUSMALLINT column);

  Connection& connection_;
  detail::Handle handle_;
  std::string sql_;
  std::chrono::seconds queryTimeout_{0};
  // Never resized while bound, so the addresses the driver holds stay valid.
  std::vector<BoundValue> bound_;
  std::shared_ptr<const std::vector<std::string>> names_;
  std::vector<Diagnostic> diagnostics_;
  bool cursorOpen_ = false;
};

}  // namespace cvd::db
