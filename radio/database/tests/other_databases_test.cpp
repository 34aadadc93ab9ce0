// The gateway collector's and the maintenance command's database classes, and the refusal of
// a read-only data source by all three.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "radio/database/db_brivolt_pdc.h"
#include "radio/database/db_zarncmd.h"
#include "radio/database/testing/radio_db_test.h"
#include "radio/database/zarn_database.h"

namespace {

using namespace cvd::radio;
using cvd::db::Engine;
using cvd::radio::testing::RadioDatabaseTest;

class OtherDatabasesTest : public RadioDatabaseTest {
 protected:
  // Registers "ZIRezRO": the test's data source opened read-only (psqlODBC's ReadOnly).
  void AddReadOnlySource() {
    // Copies the settings of [ZIRez] under a new section name, so both names reach the same
    // database and differ only in the added ReadOnly line.
    const auto ini = source().folder() / "odbc.ini";
    std::ifstream in(ini);
    std::stringstream copy;
    bool inSection = false;
    for (std::string line; std::getline(in, line);) {
      // Each section header switches the copying on or off, so settings of a section after [ZIRez]
      // are left out. The header itself is not copied.
      if (!line.empty() && line[0] == '[') inSection = line == "[ZIRez]";
      if (inSection && line != "[ZIRez]" && !line.empty()) copy << line << "\n";
    }
    // The stream is a temporary, so the file is written and closed by the end of this statement,
    // before a test connects to the new name.
    std::ofstream(ini, std::ios::app) << "\n[ZIRezRO]\n" << copy.str() << "ReadOnly=1\n";
  }
};

// Covers a row with both communities, a row whose write community is empty, and two addresses
// without a row. Whatever is not found falls back to "public" for reading and "private" for
// writing.
TEST_P(OtherDatabasesTest, GatewayCommunitiesComeFromItsEquipmentRow) {
  AddEquipment({.equipmentId = 1,
                .ipAddress = "127.0.0.40",
                .readCommunity = "gwread",
                .writeCommunity = "gwwrite"});
  AddEquipment({.equipmentId = 2, .ipAddress = "127.0.0.41", .readCommunity = "gwread2"});
  CDbBrivoltPDC database(log());
  std::string error, read, write;
  ASSERT_EQ(database.Connect("ZIRez", std::nullopt, std::nullopt, error), kDbSuccess) << error;
  EXPECT_EQ(CountLogLines("Connected to database."), 1);

  struct Case {
    const char* gateway;
    int code;
    const char* read;
    const char* write;
  };
  const Case cases[] = {
      {"127.0.0.40", kDbSuccess, "gwread", "gwwrite"},
      {"127.0.0.41", kDbSuccess, "gwread2", "private"},
      {"127.0.0.49", kDbNoRecords, "public", "private"},
      {"127.0.0.40' OR '1'='1", kDbNoRecords, "public", "private"},
  };
  // The output strings are reused from case to case, so the third case also shows that "gwread2"
  // from the second is replaced by the default and does not linger.
  for (const Case& c : cases) {
    EXPECT_EQ(database.getCommunityStrings(c.gateway, error, read, write), c.code) << c.gateway;
    EXPECT_EQ(read, c.read) << c.gateway;
    EXPECT_EQ(write, c.write) << c.gateway;
  }
  // One line for each of the four cases. The log shows the placeholder, so the gateway text is
  // passed as a parameter and the quotes in the last case match no row.
  EXPECT_EQ(CountLogLines("CDbBrivoltPDC::getEquipmentRecords() Filter String: IPAddress = ?"), 4);
}

TEST_P(OtherDatabasesTest, UnitUpdatesGoOnAfterAFailure) {
  AddEquipment({.equipmentId = 1, .ipAddress = "127.0.0.40:1:3"});
  AddEquipment({.equipmentId = 2, .ipAddress = "127.0.0.40:2:1"});
  CDbBrivoltPDC database(log());
  std::string error;
  ASSERT_EQ(database.Connect("ZIRez", std::nullopt, std::nullopt, error), kDbSuccess) << error;
  const std::vector<UnitEntry> units = {{"127.0.0.40:1:3", 2, -55.0f},
                                        {"127.0.0.40:2:1", 0, 100.0f}};
  // The first unit goes to alarm state 2 with -55, the second gets 100; the rows below come back
  // in EquipmentID order, the order in which they were added.
  ASSERT_EQ(database.updateAlarmAndRSSI(units, error), kDbSuccess);
  auto rows = db().query("SELECT AlarmState, RSSI FROM Equipment ORDER BY EquipmentID");
  EXPECT_EQ(rows.at(0).int32(0), 2);
  EXPECT_DOUBLE_EQ(rows.at(0).real(1), -55.0);
  EXPECT_DOUBLE_EQ(rows.at(1).real(1), 100.0);

  // Without the table each unit fails on its own, and still returns 0.
  db().execute("ALTER TABLE Equipment RENAME TO Equipment_Away");
  // The return code does not tell that the updates failed; only the log does. The first failure
  // drops the connection, so the second unit connects again before it fails in turn, which gives
  // two ExecSQL reports below.
  EXPECT_EQ(database.updateAlarmAndRSSI(units, error), kDbSuccess);
  EXPECT_EQ(CountLogLines("ERROR: Could not update AlarmState and RSSI for 127.0.0.40:1:3"), 1);
  EXPECT_EQ(CountLogLines("ERROR: Could not update AlarmState and RSSI for 127.0.0.40:2:1"), 1);
  EXPECT_EQ(CountLogLines("CDBException in CDbBrivoltPDC::ExecSQL(): ODBC RETCODE = -1"), 2);
}

// The steps depend on their order: a refused empty name leaves no connect string, so the statement
// after it has nothing to connect with. Once a connection has succeeded, a failing statement
// closes it but the string stays for the next one.
TEST_P(OtherDatabasesTest, MaintenanceConnectionRunsStatementsAndReconnects) {
  AddEquipment({.equipmentId = 1, .ipAddress = "127.0.0.40"});
  CDbZarncmd database;
  std::string error;
  EXPECT_EQ(database.Connect("", std::nullopt, std::nullopt, error), kCmdDbMissingArgument);
  EXPECT_EQ(error, "Data source name is missing");
  EXPECT_EQ(database.ExecSQL("DELETE FROM Equipment", {}, error), kCmdDbMissingArgument);
  EXPECT_EQ(error, "Connect string is missing");
  EXPECT_EQ(database.Connect("NoSuchSource", std::nullopt, std::nullopt, error),
            kCmdDbConnectFailed);
  // rfind with position 0 finds the text only at the very start, so this checks how the message
  // begins and leaves the driver's own wording open.
  EXPECT_EQ(error.rfind("CDBException in Connect(): ODBC RETCODE = -1\nState:", 0), 0u) << error;

  ASSERT_EQ(database.Connect("ZIRez", std::nullopt, std::nullopt, error), kCmdDbSuccess) << error;
  EXPECT_EQ(database.ExecSQL("", {}, error), kCmdDbMissingArgument);
  EXPECT_EQ(error, "SQL statement is missing");
  EXPECT_EQ(database.ExecSQL("DELETE FROM NoSuchTable", {}, error), kCmdDbFailed);
  EXPECT_EQ(error.rfind("CDBException in ExecSQL(): ODBC RETCODE = -1\nState:", 0), 0u) << error;
  // The error closed the connection; the following call succeeds without another Connect.
  EXPECT_FALSE(database.IsConnected());
  // The next statement connects again.
  EXPECT_EQ(database.ExecSQL("DELETE FROM Equipment WHERE IPAddress = ?", {"127.0.0.40"}, error),
            kCmdDbSuccess)
      << error;
  // Counted through the fixture's own connection, so the delete is visible outside the session
  // that made it.
  EXPECT_EQ(db().queryOne("SELECT COUNT(*) FROM Equipment")->int32(0), 0);
}

TEST_P(OtherDatabasesTest, AReadOnlyDataSourceIsRefused) {
  if (engine() != Engine::PostgreSQL) GTEST_SKIP() << "the SQLite driver has no read-only mode";
  AddReadOnlySource();
  std::string error;
  CZarnDatabase monitor(log());
  EXPECT_EQ(monitor.Connect("ZIRezRO", std::nullopt, std::nullopt, error), kDbReadOnly);
  EXPECT_EQ(error, "Database is read only.");
  EXPECT_FALSE(monitor.IsConnected());

  CDbBrivoltPDC collector(log());
  EXPECT_EQ(collector.Connect("ZIRezRO", std::nullopt, std::nullopt, error), kDbReadOnly);
  // Both objects write to the same log, so a single line means that only one of them logs the
  // refusal, although both return it to the caller.
  EXPECT_EQ(CountLogLines("ERROR: Could not connect to database: Database is read only."), 1);
  EXPECT_EQ(CountLogLines("Connected to database."), 0);

  CDbZarncmd command;
  EXPECT_EQ(command.Connect("ZIRezRO", std::nullopt, std::nullopt, error), kCmdDbReadOnly);
  EXPECT_FALSE(command.IsConnected());
}

CVD_DB_TEST_ON_ALL_ENGINES(OtherDatabasesTest);

}  // namespace
