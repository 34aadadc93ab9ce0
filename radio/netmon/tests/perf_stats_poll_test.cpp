// The performance poll against radios (snmpd): the PerfStats rows of each family, −127 where
// nothing was measured, and the RSSI kept in Equipment.
#include <gtest/gtest.h>

#include "radio/netmon/perf_stats_collector.h"
#include "radio/netmon/tests/network_fixture.h"

namespace {

using namespace cvd::radio;
using namespace cvd::radio::testing;

// Runs a performance cycle against snmpd radios and checks what it leaves behind: PerfStats rows,
// the RSSI in Equipment and the log lines. Radio() only enters a station in the database, while
// AddRadio() of the base class starts an agent at an address; a station given the first without
// the second is one that never answers. The clock stands still during a cycle, so the collection
// time can be compared to the second.
class PerfStatsPollTest : public RadioNetworkTest {
 protected:
  // RSSI starts at 1, which is neither a value the agents report nor −127, so a row the poll left
  // alone can be told from one it wrote.
  void Radio(std::int32_t id, const std::string& address, int category,
             const std::string& operatingState, const std::string& community = "",
             bool performancePoll = true) {
    AddEquipment({.equipmentId = id,
                  .ipAddress = address,
                  .category = category,
                  .operatingState = operatingState,
                  .readCommunity = community,
                  .performancePoll = performancePoll,
                  .rssi = 1});
  }
  // The station must have been added first, as the row is used without a test for its presence.
  float RssiOf(std::int32_t id) {
    return static_cast<float>(
        db().queryOne("SELECT RSSI FROM Equipment WHERE EquipmentID = ?", {id})->real(0));
  }
};

TEST_P(PerfStatsPollTest, SamplesEveryMarkedRadioOfBothFamilies) {
  // In the expected row the 41 of object 4.0 stands before the 27 of object 3.0: the columns do
  // not follow the order of the object numbers. Measures this family does not supply stay at −127.
  AddRadio("127.0.0.31", E + ".1.1.1.1.1.6.5.0 integer -61\n" + E +
                             ".1.1.1.1.1.6.2.0 string 20.5\n" + E +
                             ".1.1.1.1.1.6.3.0 integer 27\n" + E + ".1.1.1.1.1.6.4.0 integer 41\n");
  AddRadio("127.0.0.11", E + ".2.1.1.3.2.4.0 integer -70\n" + E + ".2.1.1.3.2.5.0 integer 12\n" +
                             E + ".2.1.1.2.3.1.0 integer 20\n");
  Radio(1, "127.0.0.31", kCategoryRyndel, "Alive");
  Radio(2, "127.0.0.32", kCategoryRyndel, "alive");           // not "Alive": no request
  Radio(3, "127.0.0.34", kCategoryRyndel, "Alive", "wrong");  // the radio ignores it
  Radio(4, "127.0.0.11", kCategoryOstrel, "Alive", "private");
  Radio(5, "127.0.0.12", kCategoryOstrel, "Alive");             // no radio answers there
  Radio(6, "127.0.0.33", kCategoryOstrel, "Alive", "", false);  // not marked for the poll

  CZarnDatabase database(log());
  std::string error;
  ASSERT_EQ(database.Connect("ZIRez", std::nullopt, std::nullopt, error), kDbSuccess) << error;
  PerfStatsCollector collector(database, log(), clock_, 10);
  collector.SetTimeout(kTimeoutMs);
  collector.SetRetries(kAttempts);
  // The cycle returns 0 although three of the five polled stations give no data; a single
  // station's failure shows only in the log and in its −127 values.
  EXPECT_EQ(collector.RunPerfCycle(), 0);

  const std::string none = " -127.0 -127.0 -127.0 -127.0 -127.0 -127.0 -127.0";
  // 23 is the hour of the test clock and 600 the interval of 10 minutes in seconds. Station 6, not
  // marked for the poll, has no row, while the skipped station 2 does have one.
  EXPECT_EQ(PerfStatsRows(), (std::vector<std::string>{
                                 "127.0.0.11 7 23 600 -70.0 12.0 -127.0 -127.0 -127.0 20.0 -127.0",
                                 "127.0.0.12 7 23 600" + none,
                                 "127.0.0.31 7 23 600 -61.0 20.5 -127.0 -127.0 41.0 27.0 -127.0",
                                 "127.0.0.32 7 23 600" + none,
                                 "127.0.0.34 7 23 600" + none,
                             }));
  EXPECT_EQ(db().queryOne("SELECT COUNT(*) FROM PerfStats WHERE CollectionTime = ? AND RecType = ?",
                          {"2024-07-06 23:59:59", "N"})
                ->int32(0),
            5);
  EXPECT_FLOAT_EQ(RssiOf(1), -61);
  // A station that was skipped or did not answer loses its old RSSI to −127; only the unmarked
  // station 6 keeps its 1.
  EXPECT_FLOAT_EQ(RssiOf(2), -127);
  EXPECT_FLOAT_EQ(RssiOf(3), -127);
  EXPECT_FLOAT_EQ(RssiOf(4), -70);
  EXPECT_FLOAT_EQ(RssiOf(5), -127);
  EXPECT_FLOAT_EQ(RssiOf(6), 1);

  EXPECT_EQ(CountLogLines("RYNDEL[127.0.0.32] is not alive. Skipping Snmp Get..."), 1);
  // A radio ignores a request with the wrong community, so stations 3 and 5 end in the same code,
  // −6, as a timeout.
  EXPECT_EQ(CountLogLines("ERROR: Failed to get Perf Stats for RYNDEL[127.0.0.34]. Error Code -6"),
            1);
  EXPECT_EQ(CountLogLines("ERROR: Failed to get Perf Stats for OSTREL[127.0.0.12]. Error Code -6"),
            1);
  // The success line is written once per family, even when some of its radios failed.
  EXPECT_EQ(CountLogLines("Success - collecting perf stats data for RYNDEL Radios."), 1);
  EXPECT_EQ(CountLogLines("Success - collecting perf stats data for OSTREL Radios."), 1);
}

TEST_P(PerfStatsPollTest, AFamilyWithoutRadiosDoesNotStopTheOther) {
  // "Down" is not "Alive", so no request goes out; the test needs neither an agent nor the short
  // timeouts.
  Radio(4, "127.0.0.12", kCategoryOstrel, "Down");
  CZarnDatabase database(log());
  std::string error;
  ASSERT_EQ(database.Connect("ZIRez", std::nullopt, std::nullopt, error), kDbSuccess) << error;
  PerfStatsCollector collector(database, log(), clock_, 15);
  EXPECT_EQ(collector.RunPerfCycle(), 0);
  // An empty family is logged as an error, yet the cycle goes on to the other family and still
  // returns 0.
  EXPECT_EQ(CountLogLines("ERROR: Failed to get list of RYNDEL radios to poll for Perf Stats. No "
                          "matching Equipment records found."),
            1);
  EXPECT_EQ(PerfStatsRows(), (std::vector<std::string>{"127.0.0.12 7 23 900 -127.0 -127.0 "
                                                       "-127.0 -127.0 -127.0 -127.0 -127.0"}));
}

// TEST_P bodies run only once they are instantiated, so without this line none of the tests above
// would execute.
CVD_DB_TEST_ON_ALL_ENGINES(PerfStatsPollTest);

}  // namespace
