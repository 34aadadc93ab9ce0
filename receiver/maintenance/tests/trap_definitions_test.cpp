// The trap definitions of a store file copied into EventStructure on every engine: the
// columns of each row, variable names that overflow both columns, starts that repeat, and a
// database that cannot be reached or is locked, which the definitions wait for.
#include <gmock/gmock.h>

#include <atomic>
#include <future>

#include "mib/store/store_file.h"
#include "receiver/maintenance/trap_definitions.h"
#include "receiver/tests/receiver_fixture.h"

namespace cvd::receiver::testing {
namespace {

using ::testing::HasSubstr;

_MIB_TRAP Trap(std::string name, std::string enterpriseOid, std::uint32_t number,
               std::vector<std::string> variables, std::string description) {
  _MIB_TRAP trap;
  trap.name = std::move(name);
  trap.enterpriseName = "acmeTraps";
  trap.enterpriseOid = std::move(enterpriseOid);
  trap.number = number;
  trap.variables = std::move(variables);
  trap.description = std::move(description);
  trap.modules = {1};
  return trap;
}

TEST(JoinVariableNamesTest, FillsTheFirstColumnThenTheSecondThenStops) {
  const std::string a(100, 'a'), b(100, 'b'), c(100, 'c'), d(100, 'd'), e(100, 'e');
  struct Case {
    std::vector<std::string> names;
    std::string varBind1, varBind2;
    int count;
  };
  const std::vector<Case> cases = {
      {{}, "", "", 0},
      {{"ifIndex", "ifOperStatus"}, "ifIndex, ifOperStatus", "", 2},
      {{a, b, c}, a + ", " + b, c, 3},
      // Past 510 characters: the names that fit are kept and counted, the rest left out.
      {{a, b, c, d, e, "x"}, a + ", " + b, c + ", " + d, 4},
      {{std::string(255, 'g'), std::string(255, 'h'), "i"},
       std::string(255, 'g'),
       std::string(255, 'h'),
       2},
      // Once the first column is full, a short name does not go back into it.
      {{a, b, c, "j"}, a + ", " + b, c + ", j", 4},
      {{"ab", std::string(251, 'k')}, "ab, " + std::string(251, 'k'), "", 2},
      {{"ab", std::string(252, 'k')}, "ab", std::string(252, 'k'), 2},
  };
  for (const Case& c : cases) {
    VarBindColumns columns = JoinVariableNames(c.names);
    EXPECT_EQ(columns.varBind1, c.varBind1);
    EXPECT_EQ(columns.varBind2, c.varBind2);
    EXPECT_EQ(columns.varCount, c.count);
    EXPECT_LE(columns.varBind1.size(), kVarBindColumn);
    EXPECT_LE(columns.varBind2.size(), kVarBindColumn);
  }
}

class TrapDefinitionsTest : public ReceiverDatabaseTest {
 protected:
  void SetUp() override {
    ReceiverDatabaseTest::SetUp();
    if (IsSkipped()) return;
    std::filesystem::create_directories(dir_ / "install");
    CopyField(config_.installDir, (dir_ / "install").c_str());
    store_.traps = {
        Trap("linkFlap", "1.3.6.1.4.1.99.2", 3, {"ifIndex", "ifDescr"}, "The link's state flaps."),
        Trap("fanFailure", "1.3.6.1.4.1.99.2", 1, {}, "A fan stopped."),
        Trap("psuFailure", "1.3.6.1.4.1.99.3", 1,
             std::vector<std::string>(6, std::string(100, 'v')), std::string(1000, 'd')),
    };
  }
  void SaveStore() { mib::SaveStoreFile(dir_ / "install" / "mymibs.bin", store_); }
  // Loads the store and writes its definitions, as a start does.
  int Init() {
    const int loaded = InitMibs(config_, log_, loaded_);
    if (loaded_) WriteTrapDefinitions(config_, *loaded_, log_, kNeverStops);
    return loaded;
  }

  static inline const StopWait kNeverStops = [](std::chrono::milliseconds wait) {
    std::this_thread::sleep_for(wait);
    return true;
  };

  // How many entries of the log hold `text`.
  int LoggedLines(const std::string& text) const {
    const std::string log = Log();
    int count = 0;
    for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
      ++count;
    return count;
  }

  _MIB_LIST store_;
  std::unique_ptr<_MIB_LIST> loaded_;
};

TEST_P(TrapDefinitionsTest, EveryStartRewritesOneRowPerTrap) {
  SaveStore();
  ASSERT_EQ(Init(), kStatusSuccess);
  ASSERT_TRUE(loaded_);
  EXPECT_EQ(loaded_->traps.size(), 3u);
  ASSERT_EQ(Count("EventStructure"), 3);

  auto row = db().queryOne(
      "SELECT SpecificTrap, GenericTrap, Name, VarCount, VarBind1, VarBind2, Version, "
      "TrapSeverity, DefaultSeverity, Severity, TrapDescription FROM EventStructure "
      "WHERE EnterpriseOid = ? AND RequestType = ?",
      {"1.3.6.1.4.1.99.2", 3});
  ASSERT_TRUE(row);
  EXPECT_EQ(row->text(0), "linkFlap");
  EXPECT_EQ(row->int64(1), 0);
  EXPECT_EQ(row->text(2), "acmeTraps");
  EXPECT_EQ(row->int64(3), 2);
  EXPECT_EQ(row->text(4), "ifIndex, ifDescr");
  EXPECT_EQ(row->text(5), "");
  EXPECT_EQ(row->int64(6), 0);
  EXPECT_EQ(row->int64(7), 0);
  EXPECT_EQ(row->text(8), "Clear");
  EXPECT_EQ(row->text(9), "Clear");
  EXPECT_EQ(row->text(10), "The link s state flaps.");

  auto wide = db().queryOne(
      "SELECT VarCount, VarBind1, VarBind2, TrapDescription FROM EventStructure "
      "WHERE EnterpriseOid = ? AND RequestType = ?",
      {"1.3.6.1.4.1.99.3", 1});
  ASSERT_TRUE(wide);
  EXPECT_EQ(wide->int64(0), 4);
  EXPECT_EQ(wide->text(1).size(), 202u);
  EXPECT_EQ(wide->text(2).size(), 202u);
  EXPECT_EQ(wide->text(3), std::string(1000, 'd'));  // a description is kept whole

  // A console changed a severity; the store changed a description: the next start puts
  // every column back as the store has it.
  db().execute("UPDATE EventStructure SET Severity = ?, TrapSeverity = 3", {"Major"});
  store_.traps[1].description = "A fan stopped turning.";
  SaveStore();
  ASSERT_EQ(Init(), kStatusSuccess);
  EXPECT_EQ(Count("EventStructure"), 3);
  EXPECT_EQ(db().queryOne("SELECT COUNT(*) FROM EventStructure WHERE Severity = ? AND "
                          "TrapSeverity = 0",
                          {"Clear"})
                ->int64(0),
            3);
  EXPECT_EQ(db().queryOne("SELECT TrapDescription FROM EventStructure WHERE SpecificTrap = ?",
                          {"fanFailure"})
                ->text(0),
            "A fan stopped turning.");
}

TEST_P(TrapDefinitionsTest, TwoDefinitionsOfOneKeyLeaveOneRow) {
  store_.traps.push_back(Trap("linkFlapOld", "1.3.6.1.4.1.99.2", 3, {"ifIndex"}, "Older."));
  SaveStore();
  ASSERT_EQ(Init(), kStatusSuccess);
  ASSERT_EQ(Init(), kStatusSuccess);
  EXPECT_EQ(Count("EventStructure"), 3);
  // The store's order holds: the later definition in the list wins.
  EXPECT_EQ(db().queryOne("SELECT SpecificTrap FROM EventStructure WHERE RequestType = 3")->text(0),
            "linkFlapOld");
}

TEST_P(TrapDefinitionsTest, AMissingStoreIsReportedAndTheStoreLoadsWithoutTheDatabase) {
  EXPECT_EQ(Init(), kStatusUnavailable);
  EXPECT_FALSE(loaded_);
  EXPECT_THAT(Log(), HasSubstr("::Could not load mibs " +
                               (dir_ / "install" / "mymibs.bin").string() + ".\n"));
  EXPECT_EQ(Count("EventStructure"), 0);

  // The store names traps whatever the database does: loading it asks nothing of it.
  SaveStore();
  LoseDatabase();
  EXPECT_EQ(InitMibs(config_, log_, loaded_), kStatusSuccess);
  EXPECT_TRUE(loaded_);
  EXPECT_THAT(Log(), ::testing::Not(HasSubstr("Init Db Failed")));
}

// The definitions wait for a database that cannot be reached, and for one that another
// connection holds locked for longer than a statement waits, and go in once it answers,
// none of them given up; a stop ends the wait.
TEST_P(TrapDefinitionsTest, WaitForTheDatabaseAndGoInOnceItAnswers) {
  SaveStore();
  ASSERT_EQ(InitMibs(config_, log_, loaded_), kStatusSuccess);
  std::atomic<bool> stopping{false};
  const StopWait wait = [&stopping](std::chrono::milliseconds wait) {
    std::this_thread::sleep_for(wait);
    return !stopping.load();
  };
  auto write = [&] {
    return std::async(std::launch::async,
                      [&] { WriteTrapDefinitions(config_, *loaded_, log_, wait); });
  };
  constexpr char kWaiting[] = "::The trap definitions go into the database once it answers.\n";
  auto waitings = [this, &kWaiting] { return LoggedLines(kWaiting); };

  // Out of reach, then there again.
  LoseDatabase();
  auto written = write();
  ASSERT_TRUE(WaitFor([&] { return waitings() == 1; })) << Log();
  EXPECT_THAT(Log(), HasSubstr("::Init Db Failed\n"));
  // On SQLite a statement waits for a lock as long as the data source's busy time-out (5 s):
  // the writer's connection takes a quarter of a second's, not to wait that out each time.
  const std::string answering =
      engine() == db::Engine::SQLite ? "DSN=" + source().name() + ";Timeout=250" : source().name();
  CopyField(config_.dbName, answering.c_str());
  ASSERT_EQ(written.wait_for(std::chrono::seconds(60)), std::future_status::ready) << Log();
  EXPECT_EQ(Count("EventStructure"), 3);

  // Locked, then released.
  db().execute("DELETE FROM EventStructure");
  std::optional<WriteLock> lock(std::in_place, source(), "EventStructure");
  written = write();
  // The wait is told on every engine, not only once the lock has gone.
  ASSERT_TRUE(WaitFor([&] { return waitings() == 2; })) << Log();
  lock.reset();
  ASSERT_EQ(written.wait_for(std::chrono::seconds(60)), std::future_status::ready) << Log();
  EXPECT_EQ(Count("EventStructure"), 3);
  EXPECT_THAT(Log(), HasSubstr("::The trap definitions are written.\n"));
  EXPECT_THAT(Log(), ::testing::Not(HasSubstr("Failed to insert trap")));

  // A stop while the database cannot be reached: the writer ends at its next wait.
  LoseDatabase();
  stopping = true;
  WriteTrapDefinitions(config_, *loaded_, log_, wait);
}

// A connection lost while the definitions wait for a lock is made again after a wait, like one
// that cannot be made, and a stop during that wait ends the writer without connecting again.
TEST_P(TrapDefinitionsTest, ALostConnectionIsMadeAgainAfterAWaitThatAStopEnds) {
  if (engine() != db::Engine::PostgreSQL) GTEST_SKIP() << "SQLite has no connection to lose";
  SaveStore();
  ASSERT_EQ(InitMibs(config_, log_, loaded_), kStatusSuccess);
  WriteLock lock(source(), "EventStructure");
  // The writer's session while it waits: on the test's database, idle, and not the test's own
  // (the lock's holder is idle inside its transaction).
  const std::string writers =
      "FROM pg_stat_activity WHERE datname = current_database() AND pid <> pg_backend_pid() "
      "AND state = 'idle'";
  int waits = 0;
  std::int64_t sessionsInSecondWait = -1;
  const StopWait wait = [&](std::chrono::milliseconds) {
    if (++waits == 1) {
      // The writer waits for the lock; its session is ended meanwhile.
      EXPECT_EQ(db().queryOne("SELECT COUNT(*) " + writers)->int64(0), 1);
      db().execute("SELECT pg_terminate_backend(pid) " + writers);
      return true;
    }
    sessionsInSecondWait = db().queryOne("SELECT COUNT(*) " + writers)->int64(0);
    return false;  // the receiver stops
  };
  WriteTrapDefinitions(config_, *loaded_, log_, wait);
  EXPECT_EQ(waits, 2);
  EXPECT_EQ(sessionsInSecondWait, 0);  // it waited before it connected again
  lock.release();
  EXPECT_EQ(Count("EventStructure"), 0);
}

TEST_P(TrapDefinitionsTest, RowThatCannotBeWrittenIsLoggedAndSkipped) {
  SaveStore();
  // With the table gone every write fails: each trap is logged, and the others still tried.
  db().execute("ALTER TABLE EventStructure RENAME TO EventStructureAway");
  ASSERT_EQ(Init(), kStatusSuccess);
  EXPECT_THAT(Log(), HasSubstr("::Failed to insert trap: linkFlap ent: acmeTraps\n"));
  EXPECT_THAT(Log(), HasSubstr("::Failed to insert trap: psuFailure ent: acmeTraps\n"));
  ASSERT_TRUE(loaded_);
}

CVD_DB_TEST_ON_ALL_ENGINES(TrapDefinitionsTest);

}  // namespace
}  // namespace cvd::receiver::testing
