// The receiver service stopped (as "kxsc stop" stops it) in a storm of traps while its
// database does not answer: SQLite locked by another connection, PostgreSQL holding the event
// table for another session, or the server's session of the database thread stopped where it
// is (what a network partition looks like), from before the start as well. The stop ends by
// itself, well before the service shell would end the host ("Stopped TrapSink" written, exit
// code 0), the trap port is closed as soon as reading stops, and every trap the receiver read
// is stored or counted in its log; once the database answers again, no more of them are
// stored than the log says were left with it unconfirmed.
#include <signal.h>

#include <atomic>
#include <ctime>
#include <iostream>
#include <sstream>
#include <thread>

#include "db/testing/pg_cluster.h"
#include "receiver/tests/logged_counts.h"
#include "tests/e2e/receiver_service_fixture.h"
#include "tests/e2e/trap_flood.h"
#include "testsupport/netns.h"

namespace cvd::e2e {
namespace {

using ::testing::HasSubstr;

enum class Silence {
  Locked,            // another connection holds the write lock of EventTrap
  SessionStopped,    // the server's session of the database thread is stopped (SIGSTOP)
  DefinitionsLocked  // the write lock of EventStructure (the whole database on SQLite)
};

struct StopCase {
  const char* name;
  db::Engine engine;
  Silence silence;
  // Whether the database thread is surely still inside its call when the stop's wait is over
  // (a server that does not answer); a locked SQLite statement returns when the driver's busy
  // handling gives up, which may come before the end of the wait or after it.
  bool leftInItsCall;
};
void PrintTo(const StopCase& c, std::ostream* out) { *out << c.name; }

// The storm: the rate of the reports, for up to five seconds.
constexpr int kStormPerSecond = 1000;
constexpr std::uint64_t kStormTraps = 5 * kStormPerSecond;

class ReceiverStopTest : public ::testing::TestWithParam<StopCase>, public ReceiverMachine {
 protected:
  void SetUp() override {
    if (GetParam().silence == Silence::SessionStopped) {
      // A cluster of the test's own: one of its sessions is stopped.
      cluster_ = db::testing::PostgresCluster::Create();
      if (!cluster_) GTEST_SKIP() << "no PostgreSQL server binaries";
      source_ = std::make_unique<db::testing::TestDataSource>(cluster_->server());
    } else if (GetParam().engine == db::Engine::PostgreSQL) {
      if (!db::testing::TestPostgresServer())
        GTEST_SKIP() << "PostgreSQL: no server for this run (set CVD_TEST_PGHOST)";
      source_ = std::make_unique<db::testing::TestDataSource>(db::Engine::PostgreSQL);
    } else {
      source_ = std::make_unique<db::testing::TestDataSource>(db::Engine::SQLite);
    }
    db_ = source_->connect();
    SetUpMachine(source_->name(), "logsize = 1048576\ndebug = 2\n");
  }
  void TearDown() override {
    TearDownMachine();
    // The stopped session goes on, finds its client gone and ends.
    Release();
    db_.reset();
    source_.reset();
    cluster_.reset();
  }

  std::int64_t Stored() { return db_->queryOne("SELECT COUNT(*) FROM EventTrap")->int64(0); }

  // The lock is released, the stopped session goes on.
  void Release() {
    for (int pid : stopped_) kill(pid, SIGCONT);
    stopped_.clear();
    lock_.reset();
    holder_.reset();
  }
  // The database answers again once the receiver has ended: waits until the server has ended
  // the sessions of the receiver's process, that is, has done what they had sent.
  void LetTheDatabaseAnswer() {
    Release();
    if (GetParam().engine == db::Engine::PostgreSQL) {
      EXPECT_TRUE(WaitFor([this] {
        return db_->queryOne(
                      "SELECT COUNT(*) FROM pg_stat_activity WHERE datname = "
                      "current_database() AND pid <> pg_backend_pid()")
                   ->int64(0) == 0;
      }));
    }
  }

  // The database stops answering the receiver's database thread, which has just stored a
  // trap and waits for the next.
  void SilenceTheDatabase() {
    if (GetParam().silence != Silence::SessionStopped) {
      holder_ = source_->connect();
      lock_.emplace(*holder_);
      const char* table =
          GetParam().silence == Silence::DefinitionsLocked ? "EventStructure" : "EventTrap";
      if (GetParam().engine == db::Engine::PostgreSQL)
        holder_->execute(std::string("LOCK TABLE ") + table + " IN EXCLUSIVE MODE");
      else
        holder_->execute("DELETE FROM EventTrap WHERE 1 = 0");
      return;
    }
    // The receiver's session whose last statement stored the trap; psql's own session, whose
    // statement holds the same words, is left out.
    const std::string database = db_->queryOne("SELECT current_database()")->text(0);
    std::istringstream pids(
        cluster_->admin("SELECT pid FROM pg_stat_activity WHERE datname = '" + database +
                        "' AND pid <> pg_backend_pid() AND query LIKE 'INSERT INTO EventTrap%'"));
    for (std::string pid; std::getline(pids, pid);)
      if (!pid.empty()) stopped_.push_back(std::stoi(pid));
    ASSERT_EQ(stopped_.size(), 1u) << cluster_->admin("SELECT pid, query FROM pg_stat_activity");
    ASSERT_EQ(kill(stopped_[0], SIGSTOP), 0);
  }

  // A storm of traps (the rate of the reports, for up to five seconds), and the stop (as "kxsc
  // stop" stops the service) once half of it was read: the stop ends by itself, the trap
  // port closed at once, and every trap read is stored or counted. `storedBefore` rows were
  // there before the storm. Once the database answers again, what was stored after the stop
  // was counted as left with it unconfirmed. `dropped`: whether the database did not store
  // all of the storm (it held the event table).
  void StopInAStorm(std::int64_t storedBefore, bool dropped = true) {
    const UdpCounters before = ReadUdpCounters();
    std::atomic<bool> stop{false};
    std::uint64_t sent = 0;
    std::thread storm(
        [&] { sent = Flood(kTrapPort, TrapDatagram(), kStormTraps, kStormPerSecond, &stop); });
    // Traps read while the database does not answer: they wait in the queue.
    EXPECT_TRUE(WaitFor(
        [&] { return ReadUdpCounters().inDatagrams - before.inDatagrams >= kStormTraps / 2; }));

    // The stop request returns once the service shell has seen the host end.
    const auto began = std::chrono::steady_clock::now();
    std::thread stopper([this] {
      service::ServiceStatus status;
      EXPECT_TRUE(service::ControlService(service_, service::kControlStop, status));
    });
    // Reading stops at once, and the port is closed with it, while the stop still waits for
    // the database.
    const bool closed = WaitFor([] { return !cvd::testing::UdpPortBound(kTrapPort); });
    const std::uint32_t stateOnceClosed = Status().currentState;
    stopper.join();
    const auto took = std::chrono::steady_clock::now() - began;
    stop = true;
    storm.join();
    ASSERT_TRUE(closed);
    ASSERT_TRUE(WaitFor([this] { return Status().currentState == service::kStopped; }));
    const UdpCounters after = ReadUdpCounters();

    // The receiver ended its stop itself: the service shell would have ended the host (after
    // 15 s) before it wrote its last line.
    const std::string log = WholeLog();
    ASSERT_THAT(log, HasSubstr("::Stopped TrapSink\n"));
    EXPECT_EQ(Status().win32ExitCode, 0u);
    if (GetParam().leftInItsCall) {
      EXPECT_EQ(stateOnceClosed, service::kStopPending);
    }
    // Every trap read is stored or counted: the queue and the run in the database thread's
    // hands were counted at the stop, what it had sent in a call that did not come back as
    // not confirmed.
    const std::uint64_t read = after.inDatagrams - before.inDatagrams;
    const std::uint64_t stored = static_cast<std::uint64_t>(Stored() - storedBefore);
    const receiver::testing::LoggedDropLines drops = receiver::testing::LoggedDrops(log);
    const std::uint64_t notRead = KernelDropsInLog(log);
    const std::uint64_t counted = stored + drops.sum - notRead + drops.unconfirmed;
    EXPECT_EQ(counted, read) << "sent " << sent << "\n" << log;
    EXPECT_THAT(drops.unknown, ::testing::IsEmpty());
    if (dropped) {
      EXPECT_GT(receiver::testing::LoggedSum(log, "::Dropped "), 0u);
    }
    // What the database does once it answers: the traps counted as not stored stay so.
    LetTheDatabaseAnswer();
    const std::uint64_t storedOnceAnswered = static_cast<std::uint64_t>(Stored() - storedBefore);
    EXPECT_LE(storedOnceAnswered - stored, drops.unconfirmed) << log;
    std::cout << "[ figures  ] " << ::testing::UnitTest::GetInstance()->current_test_info()->name()
              << ": stop took "
              << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms; sent "
              << sent << ", read " << read << ", stored " << stored << ", logged "
              << drops.sum - notRead << ", not confirmed " << drops.unconfirmed
              << " (the kernel dropped " << notRead << "; RcvbufErrors "
              << after.rcvbufErrors - before.rcvbufErrors << ")\n";
  }

  std::unique_ptr<db::testing::PostgresCluster> cluster_;
  std::unique_ptr<db::testing::TestDataSource> source_;
  std::unique_ptr<db::Connection> db_;
  std::unique_ptr<db::Connection> holder_;
  std::optional<db::Transaction> lock_;
  std::vector<int> stopped_;
};

TEST_P(ReceiverStopTest, AStopWhileTheDatabaseDoesNotAnswerEndsInItsBoundAndCountsWhatWasRead) {
  StartReceiver();
  // One trap stored, and the first maintenance pass over (the case below holds that pass).
  ASSERT_EQ(Flood(kTrapPort, TrapDatagram(), 1, 0), 1u);
  ASSERT_TRUE(WaitFor([this] {
    return Stored() == 1 && Log().find("::Exit QwrxDbMaintain.\n") != std::string::npos;
  })) << Log();
  SilenceTheDatabase();
  if (HasFatalFailure()) return;
  StopInAStorm(1);
  if (HasFatalFailure()) return;
  if (GetParam().leftInItsCall) {
    EXPECT_THAT(WholeLog(), HasSubstr("::The database has not answered by the end of the stop; "
                                      "DbAction is left in its call.\n"));
  }
}

// The database locked from before the start, over a trap old enough to be acknowledged: the
// first maintenance pass waits for the lock (its statements give up after 180 s), and so does
// the database thread. The stop waits for neither.
using ReceiverStopInMaintenanceTest = ReceiverStopTest;

TEST_P(ReceiverStopInMaintenanceTest, AStopDoesNotWaitForAMaintenancePassTheDatabaseHolds) {
  const auto thirteenHoursAgo = static_cast<std::int32_t>(std::time(nullptr) - 13 * 3600);
  db_->execute(
      "INSERT INTO EventTrap (EnterpriseOid, GenericTrap, SpecificTrap, EventTime, Community, "
      "Source, TrapTimeTicks, VarCount, EventDescription, EventAck) VALUES "
      "('1.3.6.1.4.1.9999.1', 6, 1, ?, 'public', '10.9.9.9', ?, 0, '', 0)",
      {thirteenHoursAgo, thirteenHoursAgo});
  // Without a MIB store the start writes no trap definitions, which would wait for the lock
  // first.
  std::filesystem::remove(install_ / "mymibs.bin");
  SilenceTheDatabase();
  if (HasFatalFailure()) return;
  StartReceiver();
  // The traps' acknowledgement, the last step of the pass, waits for the lock.
  ASSERT_TRUE(WaitFor([this] {
    const std::string log = Log();
    const std::size_t events = log.find("::Acking old events.\n");
    return events != std::string::npos &&
           log.find("::Acking old events.\n", events + 1) != std::string::npos;
  })) << Log();
  StopInAStorm(1);
  if (HasFatalFailure()) return;
  EXPECT_THAT(WholeLog(), HasSubstr("::The maintenance pass has not ended by the end of the "
                                    "stop; it is left running.\n"));
  EXPECT_THAT(WholeLog(), ::testing::Not(HasSubstr("::Exit QwrxDbMaintain.\n")));
  EXPECT_EQ(db_->queryOne("SELECT EventAck FROM EventTrap")->int64(0), 0);
}

// The database locked from before the start: SQLite by another connection, PostgreSQL's
// EventStructure by another session, which the trap definitions of the MIB store wait for.
// The receiver listens and takes traps all the same (PostgreSQL stores them), gives up no
// definition, and a stop ends in its bound.
using ReceiverStopAtStartTest = ReceiverStopTest;

TEST_P(ReceiverStopAtStartTest, AReceiverStartedOnALockedDatabaseListensAndStopsInItsBound) {
  SilenceTheDatabase();
  if (HasFatalFailure()) return;
  StartReceiver();
  if (HasFatalFailure()) return;
  EXPECT_THAT(Log(), ::testing::Not(HasSubstr("::Failed to insert trap")));
  StopInAStorm(0, GetParam().engine == db::Engine::SQLite);
  if (HasFatalFailure()) return;
  const std::string log = WholeLog();
  EXPECT_THAT(log, ::testing::Not(HasSubstr("::Failed to insert trap")));
  EXPECT_THAT(log, ::testing::Not(HasSubstr("::The trap definitions are written.")));
  // No maintenance pass ran. On SQLite the definitions' statement may still wait out the data
  // source's busy time-out at the end of the stop, and the writer is then named as left.
  EXPECT_THAT(log, ::testing::Not(HasSubstr("::The maintenance pass has not ended")));
  if (GetParam().engine == db::Engine::PostgreSQL) {
    // Only EventStructure is locked: the storm went in, and the definitions wait between
    // statements that give up on the lock after a second, as the log says; the stop ends the
    // wait.
    EXPECT_THAT(log, HasSubstr("::The trap definitions go into the database once it answers.\n"));
    EXPECT_THAT(log, ::testing::Not(HasSubstr("::The trap definitions are not all written")));
    EXPECT_GT(Stored(), 0);
  }
}

auto CaseName = [](const auto& info) { return std::string(info.param.name); };

INSTANTIATE_TEST_SUITE_P(
    Stops, ReceiverStopTest,
    ::testing::Values(StopCase{"SQLiteLocked", db::Engine::SQLite, Silence::Locked, false},
                      StopCase{"PostgreSQLLocked", db::Engine::PostgreSQL, Silence::Locked, true},
                      StopCase{"PostgreSQLSessionStopped", db::Engine::PostgreSQL,
                               Silence::SessionStopped, true}),
    CaseName);
INSTANTIATE_TEST_SUITE_P(Stops, ReceiverStopAtStartTest,
                         ::testing::Values(StopCase{"SQLiteLocked", db::Engine::SQLite,
                                                    Silence::DefinitionsLocked, false},
                                           StopCase{"PostgreSQLLocked", db::Engine::PostgreSQL,
                                                    Silence::DefinitionsLocked, false}),
                         CaseName);
INSTANTIATE_TEST_SUITE_P(
    Stops, ReceiverStopInMaintenanceTest,
    ::testing::Values(StopCase{"SQLiteLocked", db::Engine::SQLite, Silence::Locked, false},
                      StopCase{"PostgreSQLLocked", db::Engine::PostgreSQL, Silence::Locked, true}),
    CaseName);

}  // namespace
}  // namespace cvd::e2e
