// Radio database tests on every engine: each test gets the data source ZIRez of its own with
// the radio tables (schema/radio_schema.sql), a logger writing into the test's folder, and
// helpers that add Equipment rows and read the sample tables back.
//
//   class PollTest : public cvd::radio::testing::RadioDatabaseTest {};
//   TEST_P(PollTest, ...) { AddEquipment({.equipmentId = 1, .ipAddress = "127.0.0.11"}); ... }
//   CVD_DB_TEST_ON_ALL_ENGINES(PollTest);
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "db/odbc/database.h"
#include "db/testing/db_test.h"
#include "radio/common/message_logger.h"
#include "radio/database/radio_records.h"

namespace cvd::radio::testing {

// Runs the statements of the schema script on a connection.
void ApplyRadioSchema(db::Connection& connection);

class RadioDatabaseTest : public ::testing::TestWithParam<db::Engine> {
 protected:
  void SetUp() override;
  void TearDown() override;

  db::testing::TestDataSource& source() { return *source_; }
  db::Connection& db() { return *db_; }
  db::Engine engine() const { return GetParam(); }
  MessageLogger& log() { return *log_; }

  void AddEquipment(const EquipmentRecord& e);
  // The lines of the log file so far.
  std::vector<std::string> LogLines() const;
  int CountLogLines(const std::string& text) const;
  // NetAvail rows "ObjID ObjType ObjName RecType Interval Nodes Availability(3 decimals)"
  // ordered by ObjType, ObjID; PerfStats rows "IPAddress DayOfWeek Hour Interval RSSI SNR
  // SupplyV RegV Temperature TxPower AnalogIn" ordered by IPAddress.
  std::vector<std::string> NetAvailRows();
  std::vector<std::string> PerfStatsRows();

 private:
  std::unique_ptr<db::testing::TestDataSource> source_;
  std::unique_ptr<db::Connection> db_;
  std::unique_ptr<cvd::testing::TempDir> logDir_;
  std::FILE* console_ = nullptr;
  std::unique_ptr<MessageLogger> log_;
};

}  // namespace cvd::radio::testing
