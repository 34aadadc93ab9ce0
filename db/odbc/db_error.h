// The one error type of the database layer: what the driver said (SQLSTATE, native code,
// message) about a statement, a connection or the environment.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace cvd::db {

// One diagnostic record of the driver manager or the driver.
struct Diagnostic {
  std::string sqlState;  // five characters, e.g. "23505"; empty when the layer itself failed
  int nativeCode = 0;
  std::string message;
};

class DbError : public std::runtime_error {
 public:
  // `context` says what was being done ("cannot connect to data source \"cvddb\"").
  DbError(const std::string& context, Diagnostic diagnostic);

  const std::string& sqlState() const { return diagnostic_.sqlState; }
  int nativeCode() const { return diagnostic_.nativeCode; }
  // The driver's own text, without the context.
  const std::string& driverMessage() const { return diagnostic_.message; }

  // True when the statement was refused because it repeats a unique or primary key. Writers
  // that insert without looking first count this as "row already present".
  bool isDuplicateKey() const;
  // True when the statement was refused only because another connection holds a lock (a busy
  // or locked SQLite database, a lock time-out, a deadlock or serialization failure): the
  // same statement may well succeed once the lock is gone.
  bool isBusy() const;
  // True when the connection itself is gone or cannot be made (SQLSTATE class 08, or the
  // server shutting down or starting up): the statement never ran, or its end is unknown, and
  // nothing more runs on this connection until it is made again.
  bool isConnectionLost() const;

 private:
  Diagnostic diagnostic_;
};

}  // namespace cvd::db
