// The floors the receiver's store rate is measured against: the same EventTrap row inserted
// as fast as the database takes it, prepared once and committed 256 rows at a time, straight
// through sqlite3 (256 rows per statement, as the receiver writes a run, and one row per
// statement) and through the ODBC driver the receiver uses (one row per statement); on PostgreSQL, psql's COPY
// of the same rows, and the receiver's own insert of the same rows run alone.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "db/odbc/connection.h"

namespace cvd::bench {

// The columns the receiver writes for one trap.
struct EventTrapRow {
  std::string enterpriseOid;
  std::int32_t genericTrap = 0;
  std::int32_t specificTrap = 0;
  std::int32_t eventTime = 0;
  std::string community;
  std::string source;
  std::int64_t trapTimeTicks = 0;
  std::int32_t varCount = 0;
  std::string eventDescription;
};

inline constexpr int kRowsPerTransaction = 256;

// Rows per second of `count` inserts into the EventTrap table of the SQLite file `database`
// (WAL, synchronous NORMAL, as the data source sets them), `rowsPerStatement` rows in each
// (a divisor of kRowsPerTransaction); -1 when it failed.
double SqliteFloor(const std::filesystem::path& database, const EventTrapRow& row, int count,
                   int rowsPerStatement);

// The same through the ODBC data source `dataSource`: one prepared statement with bound
// parameters, auto-commit off; -1 when it failed.
double OdbcFloor(const std::string& dataSource, const EventTrapRow& row, int count);

// Rows per second of psql's "\copy" of `count` copies of the row from a text file written
// into `folder` beforehand, into the EventTrap table of `database` on the server (a socket
// folder or host, its port and user), psql's start included; -1 when it failed.
double PsqlCopyFloor(const std::string& host, const std::string& port, const std::string& user,
                     const std::string& database, const std::filesystem::path& folder,
                     const EventTrapRow& row, int count);

// Rows per second of `count` copies of the row stored by the receiver's own insert (its
// statements and their texts, as the database thread runs them) on `connection`, in runs of
// `rowsPerRun` rows, one transaction each: what the receiver could store if receiving,
// decoding and queueing cost nothing. -1 when it failed.
double ReceiverInsertFloor(db::Connection& connection, const EventTrapRow& row, int count,
                           int rowsPerRun);

}  // namespace cvd::bench
