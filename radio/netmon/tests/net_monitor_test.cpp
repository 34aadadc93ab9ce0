// The monitor program: the endless cycle on the test clock, and how a start fails.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "radio/database/testing/radio_db_test.h"
#include "radio/netmon/net_monitor.h"
#include "radio/netmon/tests/test_clock.h"
#include "testsupport/run_program.h"
#include "testsupport/temp_dir.h"

namespace {

using namespace cvd::radio;
using namespace cvd::radio::testing;

// Tests the monitor at two levels: its loop run in process, and the built program run as a child
// process. In the loop test, poller, collector and log all take their time from one test clock
// that moves only when slept, so sleeps and log stamps can be compared exactly. The program tests
// work in a temporary folder that holds a link to the program, and judge it by exit code, error
// output and log file alone.
class NetMonitorTest : public RadioDatabaseTest {};

TEST_P(NetMonitorTest, CyclesAtEachMultipleOfTheInterval) {
  cvd::testing::ScopedEnv tz("TZ", "UTC");
  tzset();
  const std::time_t tenThreeTwenty = 1720224000 + 10 * 3600 + 3 * 60 + 20;
  // Two sleeps pass; the third is recorded and then throws before the clock moves. That gives two
  // full cycles but three entries in sleeps.
  TestClock clock(tenThreeTwenty, 2);
  log().SetClockForTesting([&clock] { return clock.Now(); });
  CZarnDatabase database(log());
  std::string error;
  ASSERT_EQ(database.Connect("ZIRez", std::nullopt, std::nullopt, error), kDbSuccess) << error;
  AvailabilityPoller poller(database, log(), clock, 10);
  PerfStatsCollector collector(database, log(), clock, 10);
  EXPECT_THROW(RunMonitorLoop(clock, poller, collector, log(), 10), LoopEnded);
  // 10:03:20 is 200 seconds into its ten-minute period, which leaves 400. A cycle takes no time on
  // this clock, so each later sleep is a whole 600.
  EXPECT_EQ(clock.sleeps, (std::vector<unsigned>{400, 600, 600}));

  std::vector<std::string> progress;
  for (const std::string& line : LogLines())
    if (line.find("Sleeping") != std::string::npos || line.find("Starting") != std::string::npos)
      progress.push_back(line);
  // The last line is there although its sleep throws, because the loop logs a sleep before it
  // starts it.
  EXPECT_EQ(progress, (std::vector<std::string>{
                          "07/06/24 10:03:20 Sleeping for 400 seconds ...",
                          "07/06/24 10:10:00 Starting network availability poll cycle ...",
                          "07/06/24 10:10:00 Starting performance stats collection cycle ...",
                          "07/06/24 10:10:00 Sleeping for 600 seconds ...",
                          "07/06/24 10:20:00 Starting network availability poll cycle ...",
                          "07/06/24 10:20:00 Starting performance stats collection cycle ...",
                          "07/06/24 10:20:00 Sleeping for 600 seconds ...",
                      }));
}

CVD_DB_TEST_ON_ALL_ENGINES(NetMonitorTest);

// The program beside its settings file: a link named ZarnNetMon in a folder of the test's own.
class NetMonProgram : public ::testing::Test {
 protected:
  // Call it once per test: create_symlink throws if the link already exists.
  std::filesystem::path Install() {
    const auto program = dir_.path() / "ZarnNetMon";
    std::filesystem::create_symlink(ZARN_NET_MON, program);
    return program;
  }
  cvd::testing::TempDir dir_;
};

TEST_F(NetMonProgram, WithoutSettingsFileEndsWithCode3) {
  const auto program = Install();
  auto run = cvd::testing::RunProgram(program.string(), {}, {});
  EXPECT_EQ(run.exitCode, 3);
  EXPECT_EQ(run.err, "ERROR: Could not open '" + dir_.path().string() +
                         "/zarnserver.properties' for reading properties.\n");
  // The settings are read before the log is opened, so this failure shows on the error output
  // only.
  EXPECT_FALSE(std::filesystem::exists(dir_.path() / "ZarnNetMonLog.txt"));
}

TEST_F(NetMonProgram, AnUnknownDataSourceEndsWithTheConnectCode) {
  const auto program = Install();
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before the program reads it.
  std::ofstream(dir_.path() / "zarnserver.properties")
      << "# radio programs\nDataSource = jdbc:odbc:NoSuchRadioSource\nNetMonLogLevel=1\n";
  // The test never creates this odbc.ini, so the user's own data sources stay out of the lookup.
  cvd::testing::ScopedEnv odbcIni("ODBCINI", (dir_.path() / "odbc.ini").string());
  auto run = cvd::testing::RunProgram(program.string(), {}, {});
  EXPECT_EQ(run.exitCode, 4);
  std::ifstream log(dir_.path() / "ZarnNetMonLog.txt");
  std::string first;
  std::getline(log, first);
  EXPECT_NE(first.find("ERROR: CDBException in CZarnDatabase::Connect(): ODBC RETCODE = -1"),
            std::string::npos)
      << first;
}

}  // namespace
