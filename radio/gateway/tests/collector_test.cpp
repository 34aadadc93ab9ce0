// A collection from a gateway: which networks are walked, how their records are stored and
// stamped, and that a network's records leave the gateway only once they are stored.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/text/string_printf.h"
#include "radio/gateway/gateway_collector.h"
#include "radio/gateway/tests/gateway_fixture.h"

namespace {

using namespace cvd::radio;
using namespace cvd::radio::testing;

class CollectorTest : public GatewayTest {
 protected:
  int Collect() {
    CDbBrivoltPDC database(log());
    std::string error;
    if (database.Connect("ZIRez", std::nullopt, std::nullopt, error) != kDbSuccess) {
      ADD_FAILURE() << error;
      return -1;
    }
    GatewayCollector collector(database, log(), [] { return kNow; });
    return collector.CollectGateway(kGateway, kTimeoutMs, kAttempts);
  }

  void AddUnit(int id, const std::string& address) {
    AddEquipment({.equipmentId = id, .ipAddress = address, .alarmState = 9, .rssi = 0});
  }

  // "AlarmState RSSI" of the Equipment row of that address.
  std::string UnitState(const std::string& address) {
    auto row =
        db().queryOne("SELECT AlarmState, RSSI FROM Equipment WHERE IPAddress = ?", {address});
    return cvd::StringPrintf("%d %.1f", row->int32(0), row->real(1));
  }

  std::size_t LogLineOf(const std::string& text) {
    const auto lines = LogLines();
    for (std::size_t i = 0; i < lines.size(); ++i)
      if (lines[i].find(text) != std::string::npos) return i;
    ADD_FAILURE() << "not logged: " << text;
    return 0;
  }

  const std::string clear1_ = std::string(kEnterprise) + ".7.2.5.1.0 integer 1";
  const std::string clear2_ = std::string(kEnterprise) + ".7.2.5.2.0 integer 1";
};

TEST_P(CollectorTest, OnlyTheEnabledNetworkIsStoredScaledAndThenCleared) {
  RadioAgent& gateway = StartGateway(
      ConfigRow(1, 900, 0) + ConfigRow(2, 300, 1) + ConfigRow(3, 900, 2) + DiagRecord(1, 1, 1) +
      DiagRecord(2, 1, 1,
                 {.alarm = 2,
                  .rssi = 200,
                  .snr = 30,
                  .supplyV = 12000,
                  .regV = 0,
                  .temperature = 41,
                  .txPower = 27,
                  .analogIn = 255}) +
      DiagRecord(2, 2, 1, {.alarm = 0, .rssi = 100, .snr = 0, .supplyV = 0, .regV = 5000}) +
      DiagRecord(2, 3, 1,
                 {.alarm = std::nullopt,
                  .rssi = std::nullopt,
                  .snr = std::nullopt,
                  .supplyV = std::nullopt,
                  .regV = std::nullopt,
                  .temperature = std::nullopt,
                  .txPower = std::nullopt,
                  .analogIn = std::nullopt}) +
      DiagRecord(3, 1, 1) + ClearsTable(1) + ClearsTable(2) + ClearsTable(3));
  AddUnit(11, "127.0.0.1:2:1");
  AddUnit(12, "127.0.0.1:2:2");
  AddUnit(13, "127.0.0.1:2:3");

  EXPECT_EQ(Collect(), 0);

  // RSSI 200 is -55 (less 255), 100 stays; millivolts become volts; an analog input of 255
  // is 5.0; a NULL cell is -1 in every column. DayOfWeek and Hour stay empty.
  EXPECT_EQ(PerfStatsRows(), (std::vector<std::string>{
                                 "127.0.0.1:2:1   300 -55.0 30.0 12.0 0.0 41.0 27.0 5.0",
                                 "127.0.0.1:2:2   300 100.0 0.0 0.0 5.0 0.0 0.0 0.0",
                                 "127.0.0.1:2:3   300 -1.0 -1.0 -1.0 -1.0 -1.0 -1.0 -1.0",
                             }));
  EXPECT_EQ(UnitState("127.0.0.1:2:1"), "2 -55.0");
  EXPECT_EQ(UnitState("127.0.0.1:2:2"), "0 100.0");
  EXPECT_EQ(UnitState("127.0.0.1:2:3"), "-1 -1.0");

  // Network 2 alone was cleared, after its records were stored.
  EXPECT_EQ(gateway.SetLog(), std::vector<std::string>{clear2_});
  EXPECT_TRUE(HoldsRecordsOf(gateway, 1));
  EXPECT_FALSE(HoldsRecordsOf(gateway, 2));
  EXPECT_TRUE(HoldsRecordsOf(gateway, 3));
  EXPECT_LT(LogLineOf("Storing performance data for network 2"),
            LogLineOf("Clearing performance data table for network 2 ..."));
  EXPECT_EQ(CountLogLines("Network Id = 2, Polling Delay = 300, Polling Status=1"), 1);
  EXPECT_EQ(CountLogLines("Getting performance data for network"), 1);
}

TEST_P(CollectorTest, RecordsAreStampedBackFromTheHighestRecordNumber) {
  std::string objects = ConfigRow(1, 900, 1) + ConfigRow(3, 900, 1);
  // Network 1 in table order: unit 1 records 1-3, then unit 2 records 1-5. Network 3: unit 3
  // records 1-4. The RSSI tells the records apart.
  for (int record = 1; record <= 3; ++record)
    objects += DiagRecord(1, 1, record, {.rssi = 10 * record});
  for (int record = 1; record <= 5; ++record)
    objects += DiagRecord(1, 2, record, {.rssi = 10 * record});
  for (int record = 1; record <= 4; ++record)
    objects += DiagRecord(3, 3, record, {.rssi = 10 * record});
  StartGateway(objects + ClearsTable(1) + ClearsTable(3));
  AddUnit(11, "127.0.0.1:1:1");
  AddUnit(12, "127.0.0.1:1:2");

  EXPECT_EQ(Collect(), 0);

  std::vector<std::string> stamps;
  for (const auto& row :
       db().query("SELECT IPAddress, CollectionTime, RSSI FROM PerfStats ORDER BY IPAddress, RSSI"))
    stamps.push_back(row.text(0) + " " + row.text(1).substr(0, 19) + " " +
                     std::to_string(static_cast<int>(row.real(2))));
  // Unit 2's record 5 is the newest (23:59:59); unit 1's record 3 is two delays older,
  // because the highest record number is already 5 when unit 1 is reached.
  EXPECT_EQ(stamps, (std::vector<std::string>{
                        "127.0.0.1:1:1 2024-07-06 22:59:59 10",
                        "127.0.0.1:1:1 2024-07-06 23:14:59 20",
                        "127.0.0.1:1:1 2024-07-06 23:29:59 30",
                        "127.0.0.1:1:2 2024-07-06 22:59:59 10",
                        "127.0.0.1:1:2 2024-07-06 23:14:59 20",
                        "127.0.0.1:1:2 2024-07-06 23:29:59 30",
                        "127.0.0.1:1:2 2024-07-06 23:44:59 40",
                        "127.0.0.1:1:2 2024-07-06 23:59:59 50",
                        "127.0.0.1:3:3 2024-07-06 23:14:59 10",
                        "127.0.0.1:3:3 2024-07-06 23:29:59 20",
                        "127.0.0.1:3:3 2024-07-06 23:44:59 30",
                        "127.0.0.1:3:3 2024-07-06 23:59:59 40",
                    }));
  // Each unit's Equipment row has its newest record's RSSI.
  EXPECT_EQ(UnitState("127.0.0.1:1:1"), "0 30.0");
  EXPECT_EQ(UnitState("127.0.0.1:1:2"), "0 50.0");
  EXPECT_EQ(CountLogLines("Max record count for NetID 1 is 5"), 1);
  EXPECT_EQ(CountLogLines("NetID=1, Total Records=8"), 1);
}

// The database fails while network 1 is stored: what was stored stays, the units are not
// updated, network 1's records stay on the gateway, and network 2 is still collected. The
// run reports network 1's failure although a later network succeeded.
TEST_P(CollectorTest, AStoreFailureKeepsTheNetworkOnTheGatewayAndIsTheResult) {
  RadioAgent& gateway =
      StartGateway(ConfigRow(1, 600, 1) + ConfigRow(2, 600, 1) + DiagRecord(1, 1, 1) +
                   DiagRecord(1, 2, 1) + DiagRecord(2, 1, 1) + ClearsTable(1) + ClearsTable(2));
  AddUnit(12, "127.0.0.1:1:2");
  if (engine() == cvd::db::Engine::SQLite) {
    db().execute(
        "CREATE TRIGGER refuse_unit BEFORE INSERT ON PerfStats WHEN NEW.IPAddress = "
        "'127.0.0.1:1:1' BEGIN SELECT RAISE(ABORT, 'database disk image is malformed'); END");
  } else {
    db().execute(
        "CREATE FUNCTION refuse_unit() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
        "IF NEW.IPAddress = '127.0.0.1:1:1' THEN RAISE EXCEPTION 'no space left on device'; "
        "END IF; RETURN NEW; END $$");
    db().execute(
        "CREATE TRIGGER refuse_unit BEFORE INSERT ON PerfStats FOR EACH ROW EXECUTE FUNCTION "
        "refuse_unit()");
  }

  EXPECT_EQ(Collect(), kDbOperationFailed);

  EXPECT_EQ(PerfStatsRows(), (std::vector<std::string>{
                                 "127.0.0.1:1:2   600 0.0 0.0 0.0 0.0 0.0 0.0 0.0",
                                 "127.0.0.1:2:1   600 0.0 0.0 0.0 0.0 0.0 0.0 0.0",
                             }));
  EXPECT_EQ(UnitState("127.0.0.1:1:2"), "9 0.0");
  EXPECT_TRUE(HoldsRecordsOf(gateway, 1));
  EXPECT_FALSE(HoldsRecordsOf(gateway, 2));
  EXPECT_EQ(gateway.SetLog(), std::vector<std::string>{clear2_});
  EXPECT_EQ(
      CountLogLines("ERROR: CDBException in CDbBrivoltPDC::StorePerfData(): ODBC RETCODE = -1"), 1);
  // The failed statement dropped the connection; network 2 connected again.
  EXPECT_EQ(CountLogLines("Connected to database."), 2);
}

TEST_P(CollectorTest, CommunitiesComeFromTheGatewaysEquipmentRow) {
  // Reading with the write community works; clearing with a read-only one does not, and the
  // stored records stay on the gateway.
  RadioAgent& gateway =
      StartGateway(ConfigRow(1, 600, 1) + DiagRecord(1, 1, 1, {.rssi = 70}) + ClearsTable(1));
  AddEquipment({.equipmentId = 1,
                .ipAddress = kGateway,
                .readCommunity = "private",
                .writeCommunity = "public"});

  EXPECT_EQ(Collect(), 0);

  EXPECT_EQ(PerfStatsRows(),
            std::vector<std::string>{"127.0.0.1:1:1   600 70.0 0.0 0.0 0.0 0.0 0.0 0.0"});
  EXPECT_TRUE(HoldsRecordsOf(gateway, 1));
  EXPECT_EQ(CountLogLines("ERROR: Failed to clear performance data table. API error"), 1);
}

TEST_P(CollectorTest, AWalkPortInUseFailsTheCollection) {
  StartGateway(ConfigRow(1, 600, 1) + DiagRecord(1, 1, 1) + ClearsTable(1));
  const int holder = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_port = htons(kGatewayWalkPort);
  ASSERT_EQ(bind(holder, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);

  EXPECT_EQ(Collect(), kPdcFailed);
  close(holder);

  EXPECT_EQ(CountLogLines("ERROR: getMibTableObj: unknown exception"), 1);
  EXPECT_TRUE(PerfStatsRows().empty());
}

CVD_DB_TEST_ON_ALL_ENGINES(CollectorTest);

}  // namespace
