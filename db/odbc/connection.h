// The ODBC environment, connections to a data source and transactions.
//
//   cvd::db::Environment env;
//   cvd::db::Connection db(env, "cvddb", std::chrono::seconds(5));
//   db.execute("UPDATE EventTrap SET EventAck = 1 WHERE SequenceNumber = ?", {sequence});
//   for (const auto& row : db.query("SELECT * FROM EventTrap WHERE EventAck = ?", {0}))
//     use(row.text(6));                        // position 7 of the table, counted from 0
//
// A connection belongs to one thread at a time. Failures throw DbError.
//
// A program that must outlive a restart of its database server asks its connection to
// reconnect (reconnectWhenLost): a connection found lost is then made again in place, with
// growing waits between the attempts, and every holder of the connection and of statements
// prepared on it keeps working once the server is back.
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

// The waits between attempts to make a lost connection again: the first attempt at once,
// then after the first wait, the wait doubling after each failed attempt up to the longest.
struct ReconnectWaits {
  std::chrono::milliseconds firstWait{500};
  std::chrono::milliseconds longestWait{std::chrono::seconds(30)};
};

// The schedule of those attempts: due at once after reset(); each failed attempt puts the
// next one off by the current wait, which then doubles up to the longest.
class BackOff {
 public:
  using Clock = std::chrono::steady_clock;
  explicit BackOff(ReconnectWaits waits = {}) : waits_(waits), wait_(waits.firstWait) {}

  bool due(Clock::time_point now = Clock::now()) const { return now >= next_; }
  void failed(Clock::time_point now = Clock::now());
  void reset();
  // The wait the next failed attempt starts.
  std::chrono::milliseconds wait() const { return wait_; }

 private:
  ReconnectWaits waits_;
  std::chrono::milliseconds wait_;
  Clock::time_point next_{};
};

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

  // From now on, a statement that finds the connection lost (DbError::isConnectionLost: the
  // server restarted, stopped or dropped it) marks it lost, and the next use makes it again
  // in place when an attempt is due (`waits`); until then every use fails at once with the
  // loss, so a caller is never held up by a server that is down. A statement that met the
  // loss outside a transaction runs once more on the new connection (a server that restarted
  // never ran it); inside a transaction the loss ends the transaction, and the connection is
  // made again only once it has ended. Statements prepared before are prepared again when
  // next run. Without this call a lost connection stays lost, as before.
  void reconnectWhenLost(ReconnectWaits waits = {});
  // True while the connection is lost and not yet made again.
  bool lost() const { return lost_; }
  // Makes a lost connection again when an attempt is due: true when the connection is open
  // (also when it was never lost). Never throws; never tries inside a transaction.
  bool reconnect();

 private:
  friend class Transaction;
  friend class Statement;
  void begin(bool write);
  void end(bool commit);
  // Allocates the handle and connects it; throws on failure.
  void open();
  // A text fact of SQLGetInfo (SQL_DBMS_NAME, ...); empty when the driver does not answer.
  std::string infoText(SQLUSMALLINT infoType) const;
  // For statements: a lost connection is made again when due, or the loss is thrown.
  void ensureOpen();
  // For statements: whether `error` means that the connection is gone: the error says so
  // (DbError::isConnectionLost), or, with reconnectWhenLost, the driver now reports the
  // connection dead (psqlODBC words some losses as general errors).
  bool lostBy(const DbError& error) const;
  // For statements: marks the connection lost by `error` (with reconnectWhenLost) and returns
  // the error to throw, one that DbError::isConnectionLost() recognises.
  DbError markLost(const DbError& error);
  // Whether a statement that met the loss may run again after the connection is made again.
  bool mayRunAgain() const { return reconnects_ && !inTransaction_; }
  // The statements prepared on this connection, released before it is made again.
  void attach(Statement* statement) { statements_.push_back(statement); }
  void detach(Statement* statement);

  const Environment* env_;
  std::string source_;
  std::chrono::seconds loginTimeout_;
  detail::Handle handle_;
  Engine engine_ = Engine::Other;
  bool connected_ = false;
  bool inTransaction_ = false;
  std::chrono::seconds queryTimeout_{0};
  bool reconnects_ = false;
  bool lost_ = false;
  BackOff backOff_;
  std::optional<DbError> lastFailure_;  // why the connection is lost, while it is
  std::vector<Statement*> statements_;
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
