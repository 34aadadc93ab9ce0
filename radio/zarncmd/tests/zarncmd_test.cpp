// Zarncmd: which rows each purge leaves, on the radio database ZIRez and the event database
// cvddb side by side (every engine), and how the command fails.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "db/setup/setup.h"
#include "radio/database/testing/radio_db_test.h"
#include "radio/zarncmd/zarncmd.h"
#include "testsupport/run_program.h"
#include "testsupport/temp_dir.h"

namespace {

using namespace cvd::radio;
using namespace cvd::radio::testing;
namespace setup = cvd::db::setup;

std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// 2024-07-31 00:30 in central Europe (CEST, UTC+2).
constexpr std::time_t kJuly31At0030 = 1722378600;
constexpr std::int64_t kDay = 86400;
constexpr const char* kCentralEurope = "CET-1CEST,M3.5.0,M10.5.0/3";

// Date/Time values of the radio rows around the cutoffs of a run at kJuly31At0030.
const std::vector<std::string> kRadioTimes = {"2024-06-30 23:59:59", "2024-07-01 00:00:00",
                                              "2024-07-30 23:59:59", "2024-07-31 00:10:00"};

// The radio database of RadioDatabaseTest plus the event database cvddb, registered in the
// same odbc.ini, and the command's folder with its settings file.
class ZarncmdTest : public RadioDatabaseTest {
 protected:
  void SetUp() override {
    RadioDatabaseTest::SetUp();
    if (IsSkipped()) return;
    tzset();
    setup::DataSource events;
    if (engine() == cvd::db::Engine::PostgreSQL) {
      server_ = cvd::db::testing::TestPostgresServer();
      eventDatabase_ = "zarncmd_events_" + std::to_string(getpid());
      setup::DropPostgresDatabase(env_, *server_, eventDatabase_);
      setup::CreatePostgresDatabase(env_, *server_, eventDatabase_);
      events = setup::PostgresDataSource("cvddb", *server_, eventDatabase_);
    } else {
      events = setup::SqliteDataSource("cvddb", source().folder() / "cvddb.db");
    }
    setup::CreateSchema(env_, events, cvd::db::schema::EventDatabase());
    setup::RegisterDataSource(events, setup::Scope::User);
    eventDb_ = std::make_unique<cvd::db::Connection>(env_, "cvddb", std::chrono::seconds(5));
  }
  void TearDown() override {
    eventDb_.reset();
    if (server_) setup::DropPostgresDatabase(env_, *server_, eventDatabase_);
    RadioDatabaseTest::TearDown();
  }

  void WriteSettings(const std::string& text) {
    std::ofstream(folder_.path() / "zarnserver.properties") << text;
  }
  std::filesystem::path logFile() const { return folder_.path() / "ZarncmdLog.txt"; }

  // Runs the command in-process at `now`; what it writes to the error stream goes to err_.
  int Run(std::vector<std::string> words, std::time_t now) {
    std::vector<std::string> args = {(folder_.path() / "Zarncmd").string()};
    args.insert(args.end(), words.begin(), words.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    std::FILE* errors = std::tmpfile();
    const int code = RunZarncmd(
        static_cast<int>(argv.size()), argv.data(), [now] { return now; }, errors);
    std::rewind(errors);
    err_.clear();
    for (int c; (c = std::fgetc(errors)) != EOF;) err_ += static_cast<char>(c);
    std::fclose(errors);
    return code;
  }

  // Fresh rows: the radio tables at kRadioTimes, EventTrap at the given seconds.
  void FillTables(const std::vector<std::int64_t>& eventTimes) {
    db().execute("DELETE FROM NetAvail");
    db().execute("DELETE FROM PerfStats");
    eventDb_->execute("DELETE FROM EventTrap");
    for (const std::string& when : kRadioTimes) {
      db().execute(
          "INSERT INTO NetAvail (ObjID, ObjType, ObjName, RecType, BeginTime, EndTime) "
          "VALUES (1, 'E', '10.0.0.1', 'R', ?, ?)",
          {when, when});
      db().execute(
          "INSERT INTO PerfStats (IPAddress, CollectionTime, RecType) VALUES "
          "('10.0.0.1', ?, 'N')",
          {when});
    }
    for (std::int64_t when : eventTimes)
      eventDb_->execute(
          "INSERT INTO EventTrap (EnterpriseOid, EventTime, Source) VALUES "
          "('1.3.6.1.4.1.9', ?, '10.0.0.1')",
          {when});
  }

  int Count(cvd::db::Connection& connection, const std::string& table) {
    return connection.queryOne("SELECT COUNT(*) FROM " + table)->int32(0);
  }
  // "NetAvail PerfStats EventTrap" row counts.
  std::string Counts() {
    return std::to_string(Count(db(), "NetAvail")) + " " +
           std::to_string(Count(db(), "PerfStats")) + " " +
           std::to_string(Count(*eventDb_, "EventTrap"));
  }

  cvd::testing::ScopedEnv tz_{"TZ", kCentralEurope};
  cvd::testing::TempDir folder_;
  cvd::db::Environment env_;
  std::optional<setup::PostgresServer> server_;
  std::string eventDatabase_;
  std::unique_ptr<cvd::db::Connection> eventDb_;
  std::string err_;
};

TEST_P(ZarncmdTest, EachPurgeLeavesTheRowsOfItsDaysToKeep) {
  // 30 days before the run is 1 July, 00:30 local: the radio tables keep what is dated
  // 1 July or later (local midnight), EventTrap what is at most exactly 30 days old.
  const std::int64_t cutoff = kJuly31At0030 - 30 * kDay;
  struct Case {
    std::vector<std::string> words;
    std::string settings;
    std::string counts;  // NetAvail PerfStats EventTrap left of 4, 4, 3
  };
  const Case cases[] = {
      {{"PURGE", "AVAIL"}, "", "3 4 3"},
      {{"purge", "perf"}, "", "4 3 3"},
      {{"Purge", "Kxw"}, "", "4 4 2"},
      {{"PURGE", "ALL"}, "", "3 3 2"},
      {{"PURGE", "ALL", "ignored"}, "ZarncmdAvailHist=0\nZarncmdKXWHist=31\n", "1 3 3"},
      {{"KXWALERT", "BRVTDBFULL"}, "", "4 4 3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words[0] + " " + c.words[1] + " " + c.settings);
    WriteSettings("DataSource=ZIRez\nZarncmdLogLevel=3\n" + c.settings);
    FillTables({cutoff - 1, cutoff, cutoff + 1});
    EXPECT_EQ(Run(c.words, kJuly31At0030), 0) << err_;
    EXPECT_EQ(Counts(), c.counts);
    EXPECT_NE(ReadText(logFile()).find("Zarncmd completed successfully."), std::string::npos);
  }

  WriteSettings("ZarncmdLogLevel=3\n");
  FillTables({});
  ASSERT_EQ(Run({"PURGE", "ALL"}, kJuly31At0030), 0);
  const std::string log = ReadText(logFile());
  for (const std::string& statement : std::vector<std::string>{
           "SQL Statement: DELETE FROM NetAvail WHERE BeginTime < {d'2024-07-01'}",
           "SQL Statement: DELETE FROM PerfStats WHERE CollectionTime < {d'2024-07-01'}",
           "SQL Statement: DELETE FROM EventTrap WHERE EventTime < " + std::to_string(cutoff)})
    EXPECT_NE(log.find(statement), std::string::npos) << log;
}

TEST_P(ZarncmdTest, ABadDayCountIsRefusedAndTheOtherTablesAreStillPurged) {
  for (const std::string value : {"-5", "ten", "", "30days"}) {
    SCOPED_TRACE("ZarncmdPerfHist=" + value);
    WriteSettings("ZarncmdPerfHist=" + value + "\n");
    FillTables({kJuly31At0030 - 40 * kDay});
    EXPECT_EQ(Run({"PURGE", "ALL"}, kJuly31At0030), kZarncmdFailed);
    EXPECT_EQ(Counts(), "3 4 0");
    const std::string log = ReadText(logFile());
    EXPECT_NE(log.find("ERROR: ZarncmdPerfHist is not a number of days"), std::string::npos) << log;
    EXPECT_EQ(log.find("completed successfully"), std::string::npos);
  }
}

// The program against a radio data source that cannot be opened and a working cvddb: each
// radio purge logs its error, EventTrap is still purged, and the command fails.
TEST_P(ZarncmdTest, ProgramFailsWhenARadioPurgeFails) {
  const auto program = folder_.path() / "Zarncmd";
  std::filesystem::create_symlink(ZARNCMD, program);
  WriteSettings("DataSource=jdbc:odbc:NoSuchRadioSource\n");
  const std::int64_t now = std::time(nullptr);
  FillTables({now - 40 * kDay, now - 10 * kDay});
  // The ODBC driver, loaded and unloaded by the driver manager, leaves a little memory behind
  // at exit that the sanitizer build's leak check would count as the program's.
  auto env = source().environment();
  env["ASAN_OPTIONS"] = "detect_leaks=0";

  auto all = cvd::testing::RunProgram(program.string(), {"PURGE", "ALL"}, env);
  EXPECT_EQ(all.exitCode, 1) << all.err;
  EXPECT_EQ(Counts(), "4 4 1");
  const std::string log = ReadText(logFile());
  std::size_t failures = 0;
  for (std::size_t at = 0; (at = log.find("ERROR: CDBException in Connect(): ODBC RETCODE = -1",
                                          at)) != std::string::npos;
       ++at)
    ++failures;
  EXPECT_EQ(failures, 2u) << log;
  EXPECT_EQ(log.find("completed successfully"), std::string::npos) << log;

  auto events = cvd::testing::RunProgram(program.string(), {"PURGE", "KXW"}, env);
  EXPECT_EQ(events.exitCode, 0) << events.err;
}

CVD_DB_TEST_ON_ALL_ENGINES(ZarncmdTest);

TEST(ZarncmdProgram, ArgumentErrorsReachOnlyTheErrorStream) {
  cvd::testing::TempDir folder;
  const auto program = folder.path() / "Zarncmd";
  std::filesystem::create_symlink(ZARNCMD, program);
  struct Case {
    std::vector<std::string> words;
    int exitCode;
    std::string err;
  };
  const Case cases[] = {
      {{}, 2, "Insufficient parameter count.\n"},
      {{"PURGE"}, 2, "Insufficient or bad parameters.\n"},
      {{"PURGE", "EVENTS"}, 2, "Insufficient or bad parameters.\n"},
      {{"KXWALERT", "ALL"}, 2, "Insufficient or bad parameters.\n"},
      {{"CLEAN", "ALL"}, 2, "Insufficient or bad parameters.\n"},
      {{"KXWALERT", "BRVTDBFULL"},
       1,
       "ERROR: Could not open '" + folder.path().string() +
           "/zarnserver.properties' for reading properties.\n"},
  };
  for (const Case& c : cases) {
    auto run = cvd::testing::RunProgram(program.string(), c.words);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    EXPECT_EQ(run.err, c.err);
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "ZarncmdLog.txt"));
  }

  std::ofstream(folder.path() / "zarnserver.properties") << "# defaults\n";
  auto alert = cvd::testing::RunProgram(program.string(), {"kxwalert", "brvtdbfull"});
  EXPECT_EQ(alert.exitCode, 0);
  std::istringstream log(ReadText(folder.path() / "ZarncmdLog.txt"));
  std::vector<std::string> lines;
  for (std::string line; std::getline(log, line);) lines.push_back(line.substr(18));
  EXPECT_EQ(lines,
            (std::vector<std::string>{"Zarncmd starting...", "Zarncmd completed successfully."}));
}

}  // namespace
