// What the network monitor's and the gateway collector's database classes share: the
// connection opened from a connect string (kept for reconnecting), the Equipment and
// PerfStats record sets on it, and every ODBC error turned into a result code, an error text
// for the caller and a log line that names the class and the method. After an ODBC error the
// connection is dropped, and the next operation connects again ("Connected to database.").
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "db/odbc/database.h"
#include "radio/common/message_logger.h"
#include "radio/database/record_sets.h"

namespace cvd::radio {

// Result codes of CZarnDatabase and CDbBrivoltPDC.
enum RadioDbResult {
  kDbSuccess = 0,
  kDbOperationFailed = 3,  // ODBC error in an operation
  kDbConnectFailed = 4,    // ODBC error while connecting
  kDbNoRecords = 6,        // no matching Equipment rows
  kDbMissingArgument = 10,
  kDbReadOnly = 11,  // read-only data source, or a table that cannot take rows
  kDbNoTransactions = 12,
};

inline constexpr const char* kNoMatchingEquipment = "No matching Equipment records found.";

class RadioDatabase {
 public:
  RadioDatabase(const RadioDatabase&) = delete;
  RadioDatabase& operator=(const RadioDatabase&) = delete;
  virtual ~RadioDatabase();

  // Builds and keeps the connect string ("DSN=..." with the login when given) and opens it.
  int Connect(const std::string& dsn, const std::optional<std::string>& user,
              const std::optional<std::string>& password, std::string& error);
  // 0 when the connection is open and working; otherwise connects again with the kept string.
  int EnsureConnected(std::string& error);
  void Disconnect();
  bool IsConnected() const { return connection_ != nullptr; }

  // Runs one statement; every value goes in `params`.
  int ExecSQL(const std::string& statement, const std::vector<db::Param>& params,
              std::string& error);

  // Opens (or re-queries) the Equipment set with this filter (values in `params`) and sort,
  // and hands it out on its first row. The set stays owned by this object.
  int getEquipmentRecords(CRSEquipment*& records, std::string& error,
                          const std::optional<std::string>& filter,
                          const std::vector<db::Param>& params = {},
                          const std::optional<std::string>& sort = std::nullopt);

 protected:
  struct Flavour {
    const char* className;  // in the error reports: "CZarnDatabase"
    int connectedLevel;     // level of "Connected to database."
    bool logsRefusals;      // logs a read-only or transaction-less data source
  };
  RadioDatabase(MessageLogger& log, Flavour flavour);

  // Logs "CDBException in <class>::<method>(): ODBC RETCODE = ...", hands the driver's message
  // to the caller, drops the connection and returns kDbOperationFailed.
  int ReportError(const char* method, const db::DbError& failure, std::string& error);
  // Opens `set` for appending unless it is open (steps every append operation starts with).
  int OpenForAppend(AppendOnlySet& set, const char* method, std::string& error);

  db::Connection& connection() { return *connection_; }
  CRSPerfStats& perfStatsSet();
  // Record sets of a derived class: made after a connection, dropped before it closes.
  virtual void DropOwnRecordSets() {}

  MessageLogger& log_;

 private:
  int Open(std::string& error);

  const Flavour flavour_;
  db::Environment env_;
  std::unique_ptr<db::Connection> connection_;
  std::string connectString_;
  std::unique_ptr<CRSEquipment> equipment_;
  std::unique_ptr<CRSPerfStats> perfStats_;
};

}  // namespace cvd::radio
