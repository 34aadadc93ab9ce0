// The ODBC environment, connections to a data source and transactions.
//
//   cvd::db::Environment env;
//   cvd::db::Connection db(env, "cvddb", std::chrono::seconds(5));
//   db.execute("UPDATE EventTrap SET EventAck = 1 WHERE SequenceNumber = ?", {sequence});
//   for (const auto& row : db.query("SELECT * FROM EventTrap WHERE EventAck = ?", {0}))
//     use(row.text(6));                        // position 7 of the table, counted from 0
//
// A connection belongs to one thread at a time. Failures throw DbError.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/odbc/db_error.h"
#include "db/odbc/handle.h"
#include "db/odbc/param.h"
#include "db/odbc/row.h"

namespace cvd::db {

class Statement;

// An ODBC 3 environment. Create one per process (or per library) and keep it for as long as
// any connection made from it.
class Environment {
 public:
  Environment();
  SQLHENV handle() const { return handle_.get(); }

 private:
  detail::Handle handle_;
};

// The database behind a connection, as the driver names it.
enum class Engine { SQLite, PostgreSQL, Other };
std::string_view EngineName(Engine engine);

class Connection {
 public:
  // `source` is a data source name ("cvddb") or a full connection string (anything holding
  // '='). The connection string is never put into an error message or a log: it may carry a
  // password. An unknown data source name gives a DbError that names it.
  Connection(const Environment& env, std::string_view source, std::chrono::seconds loginTimeout);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  Engine engine() const { return engine_; }
  SQLHDBC handle() const { return handle_.get(); }

  // Facts the driver reports of the data source (SQLGetInfo); one it cannot report is false.
  // readOnly: the data source refuses changes (SQL_DATA_SOURCE_READ_ONLY).
  // supportsTransactions: it has transactions of any kind (SQL_TXN_CAPABLE).
  bool readOnly() const;
  bool supportsTransactions() const;

  // Runs one statement with its parameters; returns the number of rows it changed (0 when an
  // UPDATE or DELETE found none).
  std::int64_t execute(std::string_view sql, const std::vector<Param>& params = {});
  // Runs a query and returns all its rows.
  std::vector<Row> query(std::string_view sql, const std::vector<Param>& params = {});
  // The first row of a query, if any.
  std::optional<Row> queryOne(std::string_view sql, const std::vector<Param>& params = {});
  // Runs an INSERT into a table with an AutoNumber key and returns the key of the new row.
  // `keyColumn` names that key.
  std::int64_t insertReturningKey(std::string_view sql, std::string_view keyColumn,
                                  const std::vector<Param>& params = {});

  // True while a Transaction is open on this connection.
  bool inTransaction() const { return inTransaction_; }

  // The query time-out every statement made on this connection from now on starts with
  // (Statement::setQueryTimeout); 0, the default, sets none.
  void setQueryTimeout(std::chrono::seconds limit) { queryTimeout_ = limit; }
  std::chrono::seconds queryTimeout() const { return queryTimeout_; }

 private:
  friend class Transaction;
  void begin(bool write);
  void end(bool commit);
  // A text fact of SQLGetInfo (SQL_DBMS_NAME, ...); empty when the driver does not answer.
  std::string infoText(SQLUSMALLINT infoType) const;

  detail::Handle handle_;
  Engine engine_ = Engine::Other;
  bool connected_ = false;
  bool inTransaction_ = false;
  std::chrono::seconds queryTimeout_{0};
};

// A transaction on a connection: committed by commit(), rolled back when it ends without.
// A write transaction on SQLite takes the write lock at once (BEGIN IMMEDIATE), so two
// processes that read and then write wait for each other instead of deadlocking.
class Transaction {
 public:
  enum class Kind { Read, Write };
  explicit Transaction(Connection& connection, Kind kind = Kind::Write);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  void commit();
  void rollback();

 private:
  Connection& connection_;
  bool open_ = true;
};

}  // namespace cvd::db
