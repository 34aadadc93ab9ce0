// The network monitor's database class on SQLite and PostgreSQL: the Equipment selections,
// storing samples, error reports and reconnecting.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "radio/database/testing/radio_db_test.h"
#include "radio/database/zarn_database.h"

namespace {

using namespace cvd::radio;
using cvd::db::Engine;
using cvd::radio::testing::RadioDatabaseTest;

class ZarnDatabaseTest : public RadioDatabaseTest {
 protected:
  void Connect(CZarnDatabase& database) {
    std::string error;
    ASSERT_EQ(database.Connect("ZIRez", std::nullopt, std::nullopt, error), kDbSuccess) << error;
  }
  // Leaves the set at its end, so a test that also needs a row's fields takes them before calling
  // this.
  std::vector<std::int32_t> Ids(CRSEquipment* records) {
    std::vector<std::int32_t> ids;
    for (; !records->IsEOF(); records->MoveNext()) ids.push_back(records->record().equipmentId);
    return ids;
  }
};

// The five rows differ in category, administrative state and polling flag, so each selection has
// rows to leave out. The availability poll wants category 2 unless NotInService: 1 (no state) and
// 2 qualify, 3 does not. The performance poll goes by category and flag alone, so 3 is in it
// despite its state.
TEST_P(ZarnDatabaseTest, SelectsTheRadiosOfEachPoll) {
  AddEquipment({.equipmentId = 1,
                .ipAddress = "127.0.0.11",
                .category = 2,
                .role = 5,
                .operatingState = "Alive",
                .readCommunity = "private",
                .writeCommunity = "w",
                .performancePoll = true,
                .alarmState = 4,
                .rssi = -61.5f});
  AddEquipment({.equipmentId = 2,
                .ipAddress = "127.0.0.21",
                .category = 2,
                .role = 1,
                .partnerId = "127.0.0.11",
                .administrativeState = "InService"});
  AddEquipment({.equipmentId = 3,
                .ipAddress = "127.0.0.22",
                .category = 2,
                .role = 2,
                .administrativeState = "NotInService",
                .performancePoll = true});
  AddEquipment(
      {.equipmentId = 4, .ipAddress = "127.0.0.31", .category = 1, .performancePoll = true});
  AddEquipment({.equipmentId = 5, .ipAddress = "127.0.0.32", .category = 1});

  CZarnDatabase database(log());
  Connect(database);
  CRSEquipment* records = nullptr;
  std::string error;
  ASSERT_EQ(database.getAvailPollEquipment(records, error), kDbSuccess) << error;
  // A copy, because record() returns a reference into the set: Ids moves past the row and the next
  // selection reloads the rows.
  const EquipmentRecord first = records->record();
  EXPECT_EQ(Ids(records), (std::vector<std::int32_t>{1, 2}));
  EXPECT_EQ(first.ipAddress, "127.0.0.11");
  EXPECT_EQ(first.role, 5);
  EXPECT_EQ(first.operatingState, "Alive");
  EXPECT_EQ(first.readCommunity, "private");
  EXPECT_TRUE(first.performancePoll);
  EXPECT_EQ(first.alarmState, 4);
  EXPECT_FLOAT_EQ(first.rssi, -61.5f);

  // Rows 4 and 5 are both category 1, but only 4 has performance polling switched on.
  ASSERT_EQ(database.getPerfPollEquipment(1, records, error), kDbSuccess) << error;
  EXPECT_EQ(Ids(records), (std::vector<std::int32_t>{4}));
  ASSERT_EQ(database.getPerfPollEquipment(2, records, error), kDbSuccess) << error;
  EXPECT_EQ(Ids(records), (std::vector<std::int32_t>{1, 3}));

  db().execute("DELETE FROM Equipment WHERE Category = 2");
  // With no match the caller's pointer is cleared, so it cannot go on with the set from the
  // earlier call.
  EXPECT_EQ(database.getAvailPollEquipment(records, error), kDbNoRecords);
  EXPECT_EQ(error, "No matching Equipment records found.");
  EXPECT_EQ(records, nullptr);
  // Logged twice, for the first selection and for the one that found nothing: the filter is
  // written whether or not rows match.
  EXPECT_EQ(CountLogLines("CZarnDatabase::getEquipmentRecords() Filter String: Category IN (2) "
                          "AND (AdministrativeState <> 'NotInService' OR AdministrativeState Is "
                          "Null)"),
            2);
  EXPECT_EQ(CountLogLines("CZarnDatabase::getEquipmentRecords() Filter String: Category IN (1) "
                          "AND (PerformancePoll=TRUE)"),
            1);
}

TEST_P(ZarnDatabaseTest, StoresSamplesInLocalTimeAndTheLatestRssi) {
  // The times are stored as local time, so the zone is fixed to make the expected text hold on
  // every machine; tzset makes the C library take up the changed variable.
  cvd::testing::ScopedEnv tz("TZ", "UTC");
  tzset();
  AddEquipment({.equipmentId = 1, .ipAddress = "127.0.0.31", .category = 1, .rssi = 0});
  AddEquipment({.equipmentId = 2, .ipAddress = "127.0.0.32", .category = 1, .rssi = 0});
  AddEquipment({.equipmentId = 3, .ipAddress = "127.0.0.21", .category = 2});
  CZarnDatabase database(log());
  Connect(database);
  // The last second of a Saturday: an hour's shift forward would change the date, one back the
  // hour. In PerfSample's numbering Saturday is day 7, and the hour is 23.
  const std::time_t saturdayNight = 1720310399;  // 2024-07-06 23:59:59 UTC

  std::vector<AvailRecord> avail = {{.objId = 3,
                                     .objType = 'E',
                                     .objName = "127.0.0.21",
                                     .beginTime = saturdayNight,
                                     .endTime = saturdayNight,
                                     .interval = 10,
                                     .nodes = 1,
                                     .availability = 1.0f},
                                    {.objId = 0,
                                     .objType = 'N',
                                     .objName = "Ostrel Network",
                                     .beginTime = saturdayNight,
                                     .endTime = saturdayNight,
                                     .interval = 10,
                                     .nodes = 3,
                                     .availability = 2.0f / 3}};
  std::string error;
  ASSERT_EQ(database.addNetAvailData(avail, error), kDbSuccess) << error;
  // Sorted by ObjType first, so the 'E' row with ObjID 3 comes before the 'N' row with ObjID 0.
  // Two thirds shows as 0.667 at three decimals.
  EXPECT_EQ(NetAvailRows(), (std::vector<std::string>{"3 E 127.0.0.21 R 10 1 1.000",
                                                      "0 N Ostrel Network R 10 3 0.667"}));
  auto times = db().query("SELECT BeginTime, EndTime FROM NetAvail");
  // "YYYY-MM-DD HH:MM:SS" is 19 characters; cutting there ignores anything an engine adds after
  // the seconds.
  EXPECT_EQ(times.at(0).text(0).substr(0, 19), "2024-07-06 23:59:59");
  EXPECT_EQ(times.at(0).text(1).substr(0, 19), "2024-07-06 23:59:59");

  PerfSample measured{.ipAddress = "127.0.0.31",
                      .collectionTime = saturdayNight,
                      .dayOfWeek = 7,
                      .hour = 23,
                      .interval = 600,
                      .rssi = -61.5f,
                      .snr = 20,
                      .temperature = 41};
  // Sets no measurement, so all seven values keep kNoValue and are stored as -127.
  PerfSample silent{.ipAddress = "127.0.0.32",
                    .collectionTime = saturdayNight,
                    .dayOfWeek = 7,
                    .hour = 23,
                    .interval = 600};
  ASSERT_EQ(database.AddPerfStatsData({measured, silent}, error), kDbSuccess) << error;
  EXPECT_EQ(PerfStatsRows(),
            (std::vector<std::string>{
                "127.0.0.31 7 23 600 -61.5 20.0 -127.0 -127.0 41.0 -127.0 -127.0",
                "127.0.0.32 7 23 600 -127.0 -127.0 -127.0 -127.0 -127.0 -127.0 -127.0"}));
  // Storing a sample also copies its RSSI to the Equipment row with the same address. The radio
  // without a reading gets -127 in place of its earlier 0, so an old value does not stay on as if
  // current.
  auto rssi = db().query("SELECT RSSI FROM Equipment WHERE Category = 1 ORDER BY EquipmentID");
  EXPECT_DOUBLE_EQ(rssi.at(0).real(0), -61.5);
  EXPECT_DOUBLE_EQ(rssi.at(1).real(0), -127.0);

  // The partner text is a parameter: an apostrophe is stored as written.
  ASSERT_EQ(database.updatePartnerID(3, "10.0.0.1' OR '1'='1", error), kDbSuccess) << error;
  EXPECT_EQ(db().queryOne("SELECT PartnerID FROM Equipment WHERE EquipmentID = 3")->text(0),
            "10.0.0.1' OR '1'='1");
  // Rows 1 and 2 still have no partner, so the update touched row 3 alone.
  EXPECT_EQ(db().queryOne("SELECT COUNT(*) FROM Equipment WHERE PartnerID IS NULL")->int32(0), 2);
}

// Walks through two failures on one object, each of which drops the connection, and counts the
// connections at the end. The tables are renamed and dropped through the fixture's own connection,
// so the object meets the change only when it runs its next statement.
TEST_P(ZarnDatabaseTest, AFailedStoreKeepsEarlierRowsAndTheNextCallReconnects) {
  CZarnDatabase database(log());
  Connect(database);
  // The RSSI update after the first stored sample fails: the rest is dropped.
  db().execute("ALTER TABLE Equipment RENAME TO Equipment_Away");
  std::vector<PerfSample> samples(3);
  for (int i = 0; i < 3; ++i) samples[i].ipAddress = "127.0.0.3" + std::to_string(i);
  std::string error;
  // The first sample is inserted, then its RSSI update hits the missing table. The other two
  // samples are not tried, and with no transaction the inserted row stays: one row in PerfStats.
  EXPECT_EQ(database.AddPerfStatsData(samples, error), kDbOperationFailed);
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(database.IsConnected());
  EXPECT_EQ(PerfStatsRows().size(), 1u);
  EXPECT_EQ(CountLogLines("ERROR: CDBException in CZarnDatabase::ExecSQL(): ODBC RETCODE = -1"), 1);
  EXPECT_EQ(CountLogLines("State:"), 1);

  // A missing table while storing availability rows.
  db().execute("ALTER TABLE Equipment_Away RENAME TO Equipment");
  db().execute("DROP TABLE NetAvail");
  // This call has to connect again first, because the failed RSSI update closed the connection. A
  // default record is enough, since the table is gone before any value matters.
  EXPECT_EQ(database.addNetAvailData({AvailRecord{}}, error), kDbOperationFailed);
  EXPECT_EQ(CountLogLines("CDBException in CZarnDatabase::addNetAvailData(): ODBC RETCODE = -1"),
            1);

  // Each operation after a dropped connection connects again first.
  AddEquipment({.equipmentId = 7, .ipAddress = "127.0.0.11", .category = 2, .role = 5});
  CRSEquipment* records = nullptr;
  ASSERT_EQ(database.getAvailPollEquipment(records, error), kDbSuccess) << error;
  // Three connections: the explicit Connect, one by addNetAvailData after the first failure, and
  // one by getAvailPollEquipment after the second.
  EXPECT_EQ(CountLogLines("Connected to database."), 3);
}

TEST_P(ZarnDatabaseTest, ADroppedServerSessionIsReopenedByTheNextCall) {
  if (engine() != Engine::PostgreSQL) GTEST_SKIP() << "needs a server that can end a session";
  AddEquipment({.equipmentId = 7, .ipAddress = "127.0.0.21", .category = 2, .role = 1});
  CZarnDatabase database(log());
  Connect(database);
  CRSEquipment* records = nullptr;
  std::string error;
  ASSERT_EQ(database.getAvailPollEquipment(records, error), kDbSuccess) << error;

  // Ends every other session on this test's database, sparing the one that runs the query. Exactly
  // one row is expected: the session of the object under test. More would mean that something else
  // was connected too.
  auto ended = db().query(
      "SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
      "WHERE datname = current_database() AND pid <> pg_backend_pid()");
  ASSERT_EQ(ended.size(), 1u);

  // The object still holds a connection that looks open, so the loss has to be noticed before the
  // update runs. The caller sees plain success, and only the second "Connected to database." line
  // shows the reconnect.
  ASSERT_EQ(database.updatePartnerID(7, "127.0.0.11", error), kDbSuccess) << error;
  EXPECT_EQ(db().queryOne("SELECT PartnerID FROM Equipment WHERE EquipmentID = 7")->text(0),
            "127.0.0.11");
  EXPECT_EQ(CountLogLines("Connected to database."), 2);
}

// An empty name is refused as a missing argument, while an unknown one gets as far as the driver
// and fails as a connect error. In the second case the password must appear neither in the text
// for the caller nor in any log line.
TEST_P(ZarnDatabaseTest, ConnectFailuresAreReportedWithoutTheLogin) {
  CZarnDatabase database(log());
  std::string error;
  EXPECT_EQ(database.Connect("", std::nullopt, std::nullopt, error), kDbMissingArgument);
  EXPECT_EQ(database.Connect("NoSuchSource", std::string("radio"), std::string("s3cret"), error),
            kDbConnectFailed);
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(error.find("s3cret"), std::string::npos);
  EXPECT_FALSE(database.IsConnected());
  EXPECT_EQ(CountLogLines("ERROR: CDBException in CZarnDatabase::Connect(): ODBC RETCODE = -1"), 1);
  for (const std::string& line : LogLines()) EXPECT_EQ(line.find("s3cret"), std::string::npos);
  // Nothing to reconnect to: every operation fails the same way.
  CRSEquipment* records = nullptr;
  // The connect string is kept even though connecting failed, so this call tries it again and
  // reports kDbConnectFailed, not a missing argument.
  EXPECT_EQ(database.getAvailPollEquipment(records, error), kDbConnectFailed);
}

CVD_DB_TEST_ON_ALL_ENGINES(ZarnDatabaseTest);

}  // namespace
