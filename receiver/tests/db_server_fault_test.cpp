// The whole receiver under a steady stream of traps while its PostgreSQL server restarts,
// stops for a while, or is down when the receiver starts. The server is a cluster of the
// test's own: the shared server of the test run is never restarted.
#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <signal.h>

#include <atomic>
#include <future>
#include <iostream>
#include <sstream>
#include <thread>

#include "db/testing/db_test.h"
#include "db/testing/pg_cluster.h"
#include "receiver/core/receiver.h"
#include "receiver/tests/logged_counts.h"
#include "receiver/tests/receiver_fixture.h"
#include "testsupport/loopback_port.h"

namespace cvd::receiver::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Traps at a steady rate to the trap port, each with a community of its own ("t0", "t1", ...)
// so that every stored row names the trap it came from.
class TrapStream {
 public:
  TrapStream(std::uint16_t port, int perSecond) : port_(port), perSecond_(perSecond) {}
  ~TrapStream() { stop(); }

  void start() {
    thread_ = std::thread([this] { send(); });
  }
  void stop() {
    stopping_ = true;
    if (thread_.joinable()) thread_.join();
  }
  int sent() const { return sent_.load(); }

 private:
  void send() {
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port_);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    snmp::SnmpPdu trap;
    trap.pduType = snmp::kPduTrapV1;
    trap.enterprise = "1.3.6.1.4.1.8072.3.2.10";
    snmp::ParseIpv4Text("10.1.1.1", trap.agentAddress);
    trap.errorStatus = 6;  // enterprise-specific, number 1
    trap.errorIndex = 1;
    const auto start = std::chrono::steady_clock::now();
    while (!stopping_) {
      const double elapsed =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      for (int due = static_cast<int>(elapsed * perSecond_); sent_ < due; ++sent_) {
        trap.community = "t" + std::to_string(sent_.load());
        const std::vector<std::uint8_t> datagram = trap.EncodePdu();
        sendto(fd, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&to),
               sizeof to);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    close(fd);
  }

  const std::uint16_t port_;
  const int perSecond_;
  std::thread thread_;
  std::atomic<bool> stopping_{false};
  std::atomic<int> sent_{0};
};

enum class Fault {
  Restart,        // pg_ctl restart -m fast while traps come in
  StopForAWhile,  // stopped while the receiver tries again several times, then started
  DownAtStart,    // stopped before the receiver starts, started while it waits
};

struct FaultCase {
  const char* name;
  Fault fault;
};
void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.name; }

// Traps a second: the queue holds every trap of the outages below (well under its 10000).
constexpr int kTrapsPerSecond = 300;
// Connection attempts the receiver makes while the server is stopped for a while: the waits
// before them (0.5 + 1 + 2 + 4 s) span several back-off steps.
constexpr int kAttemptsWhileStopped = 5;

class DbServerFaultTest : public ::testing::TestWithParam<FaultCase> {
 protected:
  void SetUp() override {
    cluster_ = db::testing::PostgresCluster::Create();
    if (!cluster_) GTEST_SKIP() << "no PostgreSQL server binaries";
    source_ = std::make_unique<db::testing::TestDataSource>(cluster_->server());
    ResetConfig(config_);
    std::filesystem::create_directories(install_);
    port_ = cvd::testing::FreeLoopbackPort();
    std::ofstream(install_ / "trapsink.ini")
        << "[TrapSink]\ntraps_port = " << port_ << "\ndbname = " << source_->name()
        << "\ndebug = 2\nqww = 1\nkxw = 1\n[End]\n";
  }
  void TearDown() override {
    if (result_.valid()) {
      receiver_.requestStop();
      result_.get();
    }
    source_.reset();
    cluster_.reset();
  }

  void Start() {
    std::strcpy(dirBuffer_, install_.c_str());
    result_ = std::async(std::launch::async, [this] { return receiver_.run(dirBuffer_); });
  }
  std::string Log() const { return ReadText(install_ / kLogFileName); }
  bool TakesTraps() const {
    const std::string log = Log();
    return log.find("Listening for traps.") != std::string::npos &&
           log.find("DB Action Thread connected to the database.") != std::string::npos;
  }
  std::size_t Lines(const std::string& text) const {
    const std::string log = Log();
    std::size_t count = 0;
    for (std::size_t at = 0; (at = log.find(text, at)) != std::string::npos; at += text.size())
      ++count;
    return count;
  }
  // Starts the receiver and `traps`, and stops the server once a second of them is stored.
  void StoreThenStopTheServer(TrapStream& traps) {
    Start();
    ASSERT_TRUE(WaitFor([this] { return TakesTraps() || !Running(); })) << Log();
    traps.start();
    ASSERT_TRUE(WaitFor([&] { return Stored().first >= kTrapsPerSecond; })) << Log();
    cluster_->stop();
    db_.reset();
  }
  bool Running() const {
    return result_.wait_for(std::chrono::seconds(0)) != std::future_status::ready;
  }
  // Rows of EventTrap, and of distinct traps, through a connection of the test's own.
  std::pair<std::int64_t, std::int64_t> Stored() {
    if (!db_) db_ = source_->connect();
    auto row = db_->queryOne("SELECT COUNT(*), COUNT(DISTINCT Community) FROM EventTrap");
    return {row->int64(0), row->int64(1)};
  }

  std::unique_ptr<db::testing::PostgresCluster> cluster_;
  std::unique_ptr<db::testing::TestDataSource> source_;
  std::unique_ptr<db::Connection> db_;
  cvd::testing::TempDir dir_;
  std::filesystem::path install_ = dir_ / "install";
  // The receiver writes its events into the machine state of the test, not of the machine.
  cvd::testing::ScopedEnv root_{"CVD_ROOT", (dir_ / "root").string()};
  std::uint16_t port_ = 0;
  QwrxConfig config_;
  ReceiverLog log_;
  // The start's pauses are shortened; the database waits are the receiver's own.
  PacingClock clock_{std::chrono::milliseconds(10)};
  Receiver receiver_{config_, log_, clock_};
  char dirBuffer_[512] = {};
  std::future<int> result_;
};

TEST_P(DbServerFaultTest, KeepsRunningAndStoresEveryTrapOnceTheServerIsBack) {
  const Fault fault = GetParam().fault;
  if (fault == Fault::DownAtStart) {
    cluster_->stop();
    Start();
    ASSERT_TRUE(WaitFor([this] { return Lines("connecting again in") >= 3 || !Running(); }))
        << Log();
    ASSERT_TRUE(Running()) << Log();
    cluster_->start();
  } else {
    Start();
  }
  ASSERT_TRUE(WaitFor([this] { return TakesTraps() || !Running(); })) << Log();
  ASSERT_TRUE(Running()) << Log();

  TrapStream traps(port_, kTrapsPerSecond);
  traps.start();
  ASSERT_TRUE(WaitFor([&] { return Stored().first >= kTrapsPerSecond; })) << Log();
  if (fault == Fault::Restart) {
    cluster_->restart();
  } else if (fault == Fault::StopForAWhile) {
    cluster_->stop();
    db_.reset();
    EXPECT_TRUE(WaitFor([this] {
      return Lines("connecting again in") >= kAttemptsWhileStopped || !Running();
    })) << Log();
    cluster_->start();
  }
  // The receiver stores what arrives once the server is back, and what waited meanwhile.
  const int sentBeforeBack = traps.sent();
  ASSERT_TRUE(WaitFor([&] {
    db_.reset();
    try {
      return Stored().first > sentBeforeBack || !Running();
    } catch (const db::DbError&) {
      return false;  // the test's own connection met the restart
    }
  })) << Log();
  traps.stop();
  const std::int64_t sent = traps.sent();
  ASSERT_TRUE(WaitFor([&] { return Stored().first >= sent || !Running(); })) << Log();
  EXPECT_TRUE(Running()) << Log();
  EXPECT_EQ(Stored(), std::make_pair(sent, sent)) << Log();
  EXPECT_THAT(Log(), Not(HasSubstr("Thread exited")));
}

// The whole receiver with its limits made small: a queue of 300 items, waits of 0.1 to 0.4 s
// between connection attempts and a line every second while the server stays down (the
// receiver's: 10000 items, 0.5 to 30 s and five minutes), and a stall told after a second.
class DbServerLimitsTest : public DbServerFaultTest {
 protected:
  static constexpr std::size_t kQueueBound = 300;

  void SetUp() override {
    DbServerFaultTest::SetUp();
    if (IsSkipped()) return;
    DbActionHooks hooks;
    hooks.waits.firstWait = std::chrono::milliseconds(100);
    hooks.waits.longestWait = std::chrono::milliseconds(400);
    hooks.waits.stillDownLine = std::chrono::seconds(1);
    hooks.waits.stallAfter = std::chrono::seconds(1);
    receiver_.setDbActionHooks(hooks);
    receiver_.setActionQueueBound(kQueueBound);
    config_.logSizeKb = 1 << 20;  // every line of the run stays in the log
  }
  // Everything the log counts as given up, each loss once: refused by the full queue, dropped
  // by the trap port's queues, refused by the database, or still waiting at the stop.
  std::uint64_t LoggedDrops() const { return testing::LoggedDrops(Log()).sum; }
  // The pids of the server's sessions on the test's database, other than psql's own.
  std::vector<std::string> Backends() {
    if (!db_) db_ = source_->connect();
    const std::string database = db_->queryOne("SELECT current_database()")->text(0);
    std::istringstream pids(cluster_->admin("SELECT pid FROM pg_stat_activity WHERE datname = '" +
                                            database + "' AND pid <> pg_backend_pid()"));
    std::vector<std::string> found;
    for (std::string pid; std::getline(pids, pid);)
      if (!pid.empty()) found.push_back(pid);
    return found;
  }
};

TEST_F(DbServerLimitsTest, AnOutagePastTheLimitLosesNothingUntoldAndTheReceiverRunsOn) {
  TrapStream traps(port_, kTrapsPerSecond);
  // Down for several times the line's interval, and for more traps than the queue holds.
  ASSERT_NO_FATAL_FAILURE(StoreThenStopTheServer(traps));
  ASSERT_TRUE(WaitFor([this] {
    return Lines("::The database is still not reachable") >= 3 || !Running();
  })) << Log();
  ASSERT_TRUE(Running()) << Log();
  cluster_->start();
  ASSERT_TRUE(WaitFor([&] {
    db_.reset();
    try {
      return Stored().first > static_cast<std::int64_t>(kQueueBound) + kTrapsPerSecond;
    } catch (const db::DbError&) {
      return false;
    }
  })) << Log();
  traps.stop();
  const std::uint64_t sent = static_cast<std::uint64_t>(traps.sent());
  // What the queue refused is written within the report's interval, with no further drop.
  ASSERT_TRUE(WaitFor([&] {
    return static_cast<std::uint64_t>(Stored().first) + LoggedDrops() == sent;
  })) << "sent "
      << sent << ", stored " << Stored().first << ", logged " << LoggedDrops() << "\n"
      << Log();
  EXPECT_GT(LoggedDrops(), 0u);
  EXPECT_TRUE(Running()) << Log();
  EXPECT_THAT(Log(), Not(HasSubstr("Thread exited")));
  EXPECT_THAT(Log(), Not(HasSubstr("ReInit Db Failed")));
  EXPECT_THAT(Log(), ::testing::ContainsRegex("::The database is still not reachable \\(attempt "
                                              "[0-9]+\\); [1-9][0-9]* items dropped since it "
                                              "was lost.\n"));
  receiver_.requestStop();
  EXPECT_EQ(result_.get(), kStatusStopped);
  EXPECT_EQ(static_cast<std::uint64_t>(Stored().first) + LoggedDrops(), sent) << Log();
  std::cout << "sent " << sent << ", stored " << Stored().first << ", logged as dropped "
            << LoggedDrops() << ", still-not-reachable lines "
            << Lines("::The database is still not reachable") << "\n";
}

TEST_F(DbServerLimitsTest, AStalledServerIsToldWhenTheStallBeginsAndWhenItEnds) {
  receiver_.setActionQueueBound(kActionQueueBound);  // holds every trap of the stall
  Start();
  ASSERT_TRUE(WaitFor([this] { return TakesTraps() || !Running(); })) << Log();
  TrapStream traps(port_, kTrapsPerSecond);
  traps.start();
  ASSERT_TRUE(WaitFor([&] { return Stored().first >= kTrapsPerSecond; })) << Log();
  // The server's sessions of the receiver stop where they are, as a hung server's would.
  const std::vector<std::string> backends = Backends();
  ASSERT_FALSE(backends.empty());
  for (const std::string& pid : backends) kill(std::stoi(pid), SIGSTOP);
  const auto stalled = std::chrono::steady_clock::now();
  ASSERT_TRUE(WaitFor([this] { return Lines("::The database has not answered for ") == 1; }))
      << Log();
  const auto told = std::chrono::steady_clock::now() - stalled;
  std::this_thread::sleep_for(std::chrono::seconds(2));
  EXPECT_EQ(Lines("::The database has not answered for "), 1u);  // one line for the stall
  for (const std::string& pid : backends) kill(std::stoi(pid), SIGCONT);
  ASSERT_TRUE(WaitFor([this] { return Lines("::The database answers again, after ") == 1; }))
      << Log();
  traps.stop();
  const std::int64_t sent = traps.sent();
  ASSERT_TRUE(WaitFor([&] { return Stored().first >= sent; })) << Log();
  EXPECT_EQ(Stored(), std::make_pair(sent, sent)) << Log();
  EXPECT_LT(told, std::chrono::seconds(5));
  std::cout << "stall told after "
            << std::chrono::duration_cast<std::chrono::milliseconds>(told).count() << " ms\n";
}

// The whole receiver waiting to connect again to a server that stopped, with waits that only a
// stop ends.
class DbServerBackAtStopTest : public DbServerFaultTest {
 protected:
  void SetUp() override {
    DbServerFaultTest::SetUp();
    if (IsSkipped()) return;
    DbActionHooks hooks;
    hooks.waits.firstWait = std::chrono::minutes(5);
    hooks.waits.longestWait = std::chrono::minutes(10);
    receiver_.setDbActionHooks(hooks);
    config_.logSizeKb = 1 << 20;  // every line of the run stays in the log
  }
};

// The server is back while the receiver waits to connect again, and the stop comes before the
// wait is over: the stop tries the server once more and stores every trap read meanwhile.
TEST_F(DbServerBackAtStopTest, AStopDuringTheWaitStoresWhatWaitsOnceTheServerIsBack) {
  TrapStream traps(port_, kTrapsPerSecond);
  ASSERT_NO_FATAL_FAILURE(StoreThenStopTheServer(traps));
  ASSERT_TRUE(WaitFor([this] { return Lines("connecting again in") >= 1 || !Running(); })) << Log();
  ASSERT_TRUE(Running()) << Log();
  // More traps wait in the queue; the trap thread reads them as they come.
  std::this_thread::sleep_for(std::chrono::seconds(1));
  traps.stop();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  cluster_->start();
  const auto stopBegan = std::chrono::steady_clock::now();
  receiver_.requestStop();
  EXPECT_EQ(result_.get(), kStatusStopped);
  const std::chrono::duration<double> stopTook = std::chrono::steady_clock::now() - stopBegan;

  const std::string log = Log();
  const std::int64_t sent = traps.sent();
  const LoggedDropLines drops = testing::LoggedDrops(log);
  EXPECT_EQ(Stored(), std::make_pair(sent, sent)) << log;
  EXPECT_EQ(drops.sum, 0u) << log;
  EXPECT_EQ(drops.unconfirmed, 0u) << log;
  std::cout << "sent " << sent << ", stored " << Stored().first << ", stop " << stopTook.count()
            << " s; the database thread's lines:\n";
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);)
    if (line.find("[EVTACTION]") != std::string::npos || line.find("Stopped") != std::string::npos)
      std::cout << "  " << line << "\n";
}

INSTANTIATE_TEST_SUITE_P(Faults, DbServerFaultTest,
                         ::testing::Values(FaultCase{"Restart", Fault::Restart},
                                           FaultCase{"StopForAWhile", Fault::StopForAWhile},
                                           FaultCase{"DownAtStart", Fault::DownAtStart}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace cvd::receiver::testing
