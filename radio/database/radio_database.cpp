/*
 * Keeps one connection with its record sets and runs statements and Equipment look-ups on it.
 * Connect stores the connect string; ExecSQL and getEquipmentRecords call EnsureConnected, which
 * opens again from that string when the probe fails. Open builds the record sets on the new
 * connection, and Disconnect drops them with it. An ODBC error during an operation ends in
 * ReportError, which logs it, fills the error text and disconnects, so pointers to the record sets
 * do not outlive it.
 */
#include "radio/database/radio_database.h"

#include <chrono>

#include "radio/database/connect_rule.h"
#include "radio/database/odbc_checks.h"

namespace cvd::radio {

namespace {

constexpr const char* kMissingDataSource = "Data source name is missing";
constexpr const char* kMissingStatement = "SQL statement is missing";
constexpr const char* kReadOnly = "Database is read only.";
constexpr const char* kNoTransactions = "Database does not support transactions.";
constexpr const char* kConnected = "Connected to database.";
constexpr const char* kRefused = "Could not connect to database: %s";
constexpr const char* kCannotAppend = "Unable to append records to [%s] table";

}  // namespace

RadioDatabase::RadioDatabase(MessageLogger& log, Flavour flavour) : log_(log), flavour_(flavour) {}

RadioDatabase::~RadioDatabase() = default;

int RadioDatabase::Connect(const std::string& dsn, const std::optional<std::string>& user,
                           const std::optional<std::string>& password, std::string& error) {
  if (dsn.empty()) {
    error = kMissingDataSource;
    return kDbMissingArgument;
  }
  connectString_ = ConnectString(dsn, user, password);
  return Open(error);
}

int RadioDatabase::Open(std::string& error) {
  // Clears the old state before trying, so a failed attempt leaves neither a connection nor record
  // sets behind.
  Disconnect();
  std::unique_ptr<db::Connection> connection;
  try {
    connection = std::make_unique<db::Connection>(env_, connectString_, kLoginTimeout);
  } catch (const db::DbError& failure) {
    // The report carries the driver's message only, never the connect string.
    log_.Log(kLogError, "CDBException in %s::Connect(): ODBC RETCODE = %d\n%s%s",
             flavour_.className, kOdbcErrorReturn, StateText(failure).c_str(),
             failure.driverMessage().c_str());
    error = failure.driverMessage();
    return kDbConnectFailed;
  }
  int refusal = kDbSuccess;
  if (connection->readOnly()) {
    error = kReadOnly;
    refusal = kDbReadOnly;
  } else if (!connection->supportsTransactions()) {
    error = kNoTransactions;
    refusal = kDbNoTransactions;
  }
  // The refused connection is still local here and is destroyed on return, so the members stay
  // empty.
  if (refusal != kDbSuccess) {
    if (flavour_.logsRefusals) log_.Log(kLogError, kRefused, error.c_str());
    return refusal;
  }
  // Has to come before the record sets are built, because they take *connection_.
  connection_ = std::move(connection);
  log_.Log(flavour_.connectedLevel, "%s", kConnected);
  equipment_ = std::make_unique<CRSEquipment>(*connection_);
  perfStats_ = std::make_unique<CRSPerfStats>(*connection_);
  return kDbSuccess;
}

int RadioDatabase::EnsureConnected(std::string& error) {
  // When the probe fails, Open replaces the record sets, so a pointer from an earlier look-up is
  // no longer valid.
  if (connection_ && IsAlive(*connection_)) return kDbSuccess;
  if (connectString_.empty()) {
    error = kMissingDataSource;
    return kDbMissingArgument;
  }
  return Open(error);
}

// The record sets were built on *connection_, so they go before it.
void RadioDatabase::Disconnect() {
  DropOwnRecordSets();
  equipment_.reset();
  perfStats_.reset();
  connection_.reset();
}

int RadioDatabase::ReportError(const char* method, const db::DbError& failure, std::string& error) {
  log_.Log(kLogError, "CDBException in %s::%s(): ODBC RETCODE = %d\n%s%s", flavour_.className,
           method, kOdbcErrorReturn, StateText(failure).c_str(), failure.driverMessage().c_str());
  error = failure.driverMessage();
  Disconnect();
  return kDbOperationFailed;
}

int RadioDatabase::ExecSQL(const std::string& statement, const std::vector<db::Param>& params,
                           std::string& error) {
  if (statement.empty()) {
    error = kMissingStatement;
    return kDbMissingArgument;
  }
  // Logs the statement with its placeholders; the parameter values are not logged. It comes before
  // the connection check, so the statement appears even when connecting fails.
  log_.Log(kLogDetail, "Executing SQL Stmnt...\n%s\n", statement.c_str());
  if (int code = EnsureConnected(error); code != kDbSuccess) return code;
  try {
    connection_->execute(statement, params);
  } catch (const db::DbError& failure) {
    return ReportError("ExecSQL", failure, error);
  }
  return kDbSuccess;
}

int RadioDatabase::getEquipmentRecords(CRSEquipment*& records, std::string& error,
                                       const std::optional<std::string>& filter,
                                       const std::vector<db::Param>& params,
                                       const std::optional<std::string>& sort) {
  // Stays null on each path that fails, so the caller is not left with a set from an earlier call.
  records = nullptr;
  if (int code = EnsureConnected(error); code != kDbSuccess) return code;
  // The same set serves every look-up, so without this a call that gives no filter or sort would
  // inherit those of the call before.
  equipment_->SetFilter("", {});
  equipment_->SetSort("");
  if (filter) {
    equipment_->SetFilter(*filter, params);
    log_.Log(kLogDetail, "%s::getEquipmentRecords() Filter String: %s\n", flavour_.className,
             filter->c_str());
  }
  if (sort) {
    equipment_->SetSort(*sort);
    log_.Log(kLogDetail, "%s::getEquipmentRecords() Sort String: %s\n", flavour_.className,
             sort->c_str());
  }
  try {
    // A set left open by an earlier look-up is run again to pick up the new filter, parameters and
    // sort.
    if (equipment_->IsOpen())
      equipment_->Requery();
    else
      equipment_->Open();
  } catch (const db::DbError& failure) {
    return ReportError("getEquipmentRecords", failure, error);
  }
  // No match is a result code of its own, not an ODBC error: nothing is logged and the connection
  // stays.
  if (equipment_->IsEOF()) {
    error = kNoMatchingEquipment;
    return kDbNoRecords;
  }
  // The set still belongs to this object. The next look-up changes it, and a disconnect or
  // reconnect destroys it.
  records = equipment_.get();
  return kDbSuccess;
}

// Valid only while connected: perfStats_ is null before the first successful Open and after
// Disconnect.
CRSPerfStats& RadioDatabase::perfStatsSet() { return *perfStats_; }

int RadioDatabase::OpenForAppend(AppendOnlySet& set, const char* method, std::string& error) {
  if (!set.IsOpen()) {
    try {
      set.Open();
    } catch (const db::DbError& failure) {
      // ReportError disconnects, which can destroy the very set passed in, so nothing may touch it
      // after this.
      return ReportError(method, failure, error);
    }
  }
  if (!set.CanAppend()) {
    error = "Unable to append records to [" + set.table() + "] table";
    log_.Log(kLogError, kCannotAppend, set.table().c_str());
    // Closed so that the next call opens the set and checks again; the connection itself stays.
    set.Close();
    return kDbReadOnly;
  }
  return kDbSuccess;
}

}  // namespace cvd::radio
