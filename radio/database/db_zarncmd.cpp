/*
 * Runs single SQL statements over a connection that it restores when needed. Connect stores the
 * connect string and opens; ExecSQL probes the connection first and opens again from the stored
 * string when it is gone. Connect has to come first, since Open refuses to work without a stored
 * string. Failures come back as a code with text in the error argument.
 */
#include "radio/database/db_zarncmd.h"

#include <chrono>

#include "radio/database/connect_rule.h"
#include "radio/database/odbc_checks.h"

namespace cvd::radio {

namespace {

std::string Report(const char* method, const db::DbError& failure) {
  return std::string("CDBException in ") + method +
         "(): ODBC RETCODE = " + std::to_string(kOdbcErrorReturn) + "\n" + StateText(failure) +
         failure.driverMessage();
}

}  // namespace

int CDbZarncmd::Connect(const std::string& dsn, const std::optional<std::string>& user,
                        const std::optional<std::string>& password, std::string& error) {
  if (dsn.empty()) {
    error = "Data source name is missing";
    return kCmdDbMissingArgument;
  }
  connectString_ = ConnectString(dsn, user, password);
  return Open(error);
}

int CDbZarncmd::Open(std::string& error) {
  // Dropped first, so that after a failed attempt IsConnected() is false rather than showing the
  // old connection.
  connection_.reset();
  if (connectString_.empty()) {
    error = "Connect string is missing";
    return kCmdDbMissingArgument;
  }
  // Held locally until both checks pass, so a refused connection is destroyed on return and never
  // reaches connection_.
  std::unique_ptr<db::Connection> connection;
  try {
    connection = std::make_unique<db::Connection>(env_, connectString_, kLoginTimeout);
  } catch (const db::DbError& failure) {
    error = Report("Connect", failure);
    return kCmdDbConnectFailed;
  }
  if (connection->readOnly()) {
    error = "Database is read only.";
    return kCmdDbReadOnly;
  }
  if (!connection->supportsTransactions()) {
    error = "Database does not support transactions.";
    return kCmdDbNoTransactions;
  }
  connection_ = std::move(connection);
  return kCmdDbSuccess;
}

int CDbZarncmd::ExecSQL(const std::string& statement, const std::vector<db::Param>& params,
                        std::string& error) {
  if (statement.empty()) {
    error = "SQL statement is missing";
    return kCmdDbMissingArgument;
  }
  // The probe costs a round trip per statement but catches a connection lost since the last one.
  if (!connection_ || !IsAlive(*connection_)) {
    if (int code = Open(error); code != kCmdDbSuccess) return code;
  }
  try {
    connection_->execute(statement, params);
  } catch (const db::DbError& failure) {
    error = Report("ExecSQL", failure);
    // The next statement then starts on a fresh connection; the failed one is not repeated.
    connection_.reset();
    return kCmdDbFailed;
  }
  return kCmdDbSuccess;
}

}  // namespace cvd::radio
