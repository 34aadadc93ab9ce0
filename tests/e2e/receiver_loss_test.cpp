// What the receiver service loses is written when it is lost: under a trap storm, a syslog
// flood, a full disk and a database that refuses every item, once the receiver has been quiet
// for a while and again after the service is stopped, the rows stored and the drops the
// log counts (the kernel's among them) add up to what was sent, in a bounded number of lines.
// The receiver runs on a short pacing second (see receiver_service_fixture.h), so its drop
// reports write a line a second at most.
// A stop in the middle of a storm leaves no decoded trap unstored and uncounted. A receiver
// started while its database server is down names traps through its MIB store.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/statvfs.h>

#include <atomic>
#include <iostream>
#include <thread>

#include "db/setup/setup.h"
#include "db/testing/pg_cluster.h"
#include "receiver/core/drop_report.h"
#include "receiver/tests/logged_counts.h"
#include "snmp/snmp_pdu.h"
#include "tests/e2e/receiver_service_fixture.h"
#include "testsupport/netns.h"

namespace cvd::e2e {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using receiver::testing::LoggedSum;

constexpr std::uint16_t kSyslogPort = 514;
// The quiet time after which every loss must have been written. A database slowed down by
// the storm may stall for several seconds (a statement on a full disk, a busy time-out) and
// then store or refuse what waited, so a quiet this long is required before the counts are
// taken as final...
constexpr auto kQuiet = std::chrono::seconds(15);
// ...unless they already add up to what was sent, and nothing more has been stored or written
// for two of the drop reports' intervals (a late line would count a loss twice).
constexpr auto kQuietOnceCounted = 2 * receiver::kDropReportSeconds * kPacingSecond;

std::vector<std::uint8_t> TrapDatagram() {
  snmp::SnmpPdu trap;
  trap.pduType = snmp::kPduTrapV1;
  trap.community = "public";
  trap.enterprise = "1.3.6.1.4.1.8072.3.2.10";
  snmp::ParseIpv4Text("10.1.1.1", trap.agentAddress);
  trap.errorStatus = 6;
  trap.errorIndex = 1;
  snmp::SnmpVarbind name;
  name.SetOid("1.3.6.1.2.1.1.5.0");
  name.SetSyntax(snmp::kSyntaxOctetString);
  name.SetValue(std::string("storm"));
  trap.varbinds.push_back(name);
  return trap.EncodePdu();
}

std::vector<std::uint8_t> SyslogDatagram() {
  const std::string text = "<13>Dec 15 07:00:00 host flood: disk failing";
  return {text.begin(), text.end()};
}

// Sends `count` copies of the datagram to 127.0.0.1:port, `perSecond` a second (0: as fast
// as the socket takes them), stopping early when `stop` is set; how many went out.
std::uint64_t Flood(std::uint16_t port, const std::vector<std::uint8_t>& datagram,
                    std::uint64_t count, int perSecond, const std::atomic<bool>* stop = nullptr) {
  int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::uint64_t sent = 0;
  const auto start = std::chrono::steady_clock::now();
  while (sent < count && !(stop && stop->load())) {
    if (perSecond > 0) {
      const double elapsed =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      if (sent >= static_cast<std::uint64_t>(elapsed * perSecond)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        continue;
      }
    }
    if (sendto(fd, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&to),
               sizeof to) == static_cast<ssize_t>(datagram.size()))
      ++sent;
  }
  close(fd);
  return sent;
}

// Every drop the log counts: the queues that were full (the action queue's, the trap port's,
// the kernel's socket buffers), the items the database refused, and those left at the stop.
std::uint64_t LoggedDrops(const std::string& log) {
  return LoggedSum(log, "Dropped Trap...no buffers: ") + LoggedSum(log, "::Dropped ") +
         LoggedSum(log, "DB Access failed. Dropped ");
}
std::size_t DropLines(const std::string& log) {
  int lines[3] = {};
  LoggedSum(log, "Dropped Trap...no buffers: ", &lines[0]);
  LoggedSum(log, "::Dropped ", &lines[1]);
  LoggedSum(log, "DB Access failed. Dropped ", &lines[2]);
  return static_cast<std::size_t>(lines[0] + lines[1] + lines[2]);
}

enum class Load { TrapStorm, SyslogFlood, FullDisk, DatabaseGiveUp };

struct LossCase {
  const char* name;
  db::Engine engine;
  Load load;
};
void PrintTo(const LossCase& c, std::ostream* out) { *out << c.name; }

class ReceiverLossTest : public ::testing::TestWithParam<LossCase>, public ReceiverMachine {
 protected:
  void SetUp() override {
    const LossCase& c = GetParam();
    if (c.engine == db::Engine::PostgreSQL && !db::testing::TestPostgresServer())
      GTEST_SKIP() << "PostgreSQL: no server for this run (set CVD_TEST_PGHOST)";
    if (c.load == Load::FullDisk && c.engine == db::Engine::PostgreSQL)
      GTEST_SKIP() << "a full disk is made for the SQLite file of the receiver; the test run's "
                      "PostgreSQL server is shared and keeps its disk";
    source_ = std::make_unique<db::testing::TestDataSource>(c.engine);
    std::string dataSource = source_->name();
    if (c.load == Load::FullDisk) {
      dataSource = SmallDiskDataSource();
      if (dataSource.empty()) GTEST_SKIP() << "cannot mount a small file system of the test's own";
    }
    db_ = std::make_unique<db::Connection>(source_->odbc(), dataSource, std::chrono::seconds(5));
    std::string ini = "logsize = 1048576\ndebug = 2\n";
    if (c.load == Load::SyslogFlood) ini += "kxw = 0\nqww = 1\nsyslog = 1\n";
    SetUpMachine(dataSource, ini);
  }
  void TearDown() override {
    TearDownMachine();
    db_.reset();
    source_.reset();
    if (!smallDisk_.empty()) umount2(smallDisk_.c_str(), MNT_DETACH);
  }

  // A data source on a file system of its own with little room left beside the empty
  // database: a tmpfs in a mount namespace of this test, which the receiver's processes share.
  // Empty when it cannot be made here (the case is skipped then).
  std::string SmallDiskDataSource() {
    if (unshare(CLONE_NEWNS) != 0 ||
        mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
      return "";
    std::filesystem::path folder = dir_ / "small";
    std::filesystem::create_directories(folder);
    if (mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=16m") != 0) return "";
    smallDisk_ = folder;
    db::setup::DataSource source = db::setup::SqliteDataSource("cvddb_small", smallDisk_ / "cvddb.db");
    db::setup::CreateSchema(source_->odbc(), source, db::schema::EventDatabase());
    db::setup::RegisterDataSource(source, db::setup::Scope::User);
    struct statvfs disk {};
    statvfs(smallDisk_.c_str(), &disk);
    const std::uint64_t used = (disk.f_blocks - disk.f_bfree) * disk.f_frsize;
    const std::string size = "size=" + std::to_string(used + 192 * 1024);
    EXPECT_EQ(mount("tmpfs", smallDisk_.c_str(), "tmpfs", MS_REMOUNT, size.c_str()), 0);
    return source.name;
  }

  std::int64_t Stored() {
    const char* table = GetParam().load == Load::SyslogFlood ? "Events_Table" : "EventTrap";
    return db_->queryOne(std::string("SELECT COUNT(*) FROM ") + table)->int64(0);
  }
  // Waits until the receiver has been quiet: no row stored and no line written for kQuiet,
  // or for kQuietOnceCounted once the rows and the logged drops add up to `sent`. False when
  // it is not quiet within two minutes.
  bool WaitForQuiet(std::uint64_t sent) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    auto state = std::make_pair(Stored(), WholeLog().size());
    auto since = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() < limit) {
      std::this_thread::sleep_for(std::chrono::milliseconds(250));
      const std::string log = WholeLog();
      const auto now = std::make_pair(Stored(), log.size());
      const auto quiet = std::chrono::steady_clock::now() - since;
      if (now != state) {
        state = now;
        since = std::chrono::steady_clock::now();
      } else if (quiet >= kQuiet ||
                 (quiet >= kQuietOnceCounted &&
                  static_cast<std::uint64_t>(now.first) + LoggedDrops(log) == sent)) {
        return true;
      }
    }
    return false;
  }

  std::unique_ptr<db::testing::TestDataSource> source_;
  std::unique_ptr<db::Connection> db_;
  std::filesystem::path smallDisk_;
};

TEST_P(ReceiverLossTest, StoredAndLoggedDropsAddUpToWhatWasSentWhenQuietAndAfterTheStop) {
  const Load load = GetParam().load;
  StartReceiver();
  std::uint64_t sent = 0;
  switch (load) {
    case Load::TrapStorm: {
      // Another connection holds the event table while the storm arrives, so the storm
      // overruns the receiver's queue however fast the database stores once it is free.
      std::unique_ptr<db::Connection> holder = source_->connect();
      db::Transaction lock(*holder);
      if (GetParam().engine == db::Engine::PostgreSQL)
        holder->execute("LOCK TABLE EventTrap IN EXCLUSIVE MODE");
      else
        holder->execute("DELETE FROM EventTrap WHERE 1 = 0");
      sent = Flood(kTrapPort, TrapDatagram(), 100000, 0);  // as fast as one socket sends
      lock.commit();
      break;
    }
    case Load::SyslogFlood:
      ASSERT_TRUE(WaitFor([] { return cvd::testing::UdpPortBound(kSyslogPort); })) << Log();
      sent = Flood(kSyslogPort, SyslogDatagram(), 40000, 0);
      break;
    case Load::FullDisk:
      sent = Flood(kTrapPort, TrapDatagram(), 5000, 2000);
      break;
    case Load::DatabaseGiveUp:
      // The database answers, and refuses every row: the table is gone.
      db_->execute("DROP TABLE EventTrap");
      db_->execute("CREATE TABLE EventTrap (Unrelated INTEGER)");
      sent = Flood(kTrapPort, TrapDatagram(), 5000, 2000);
      break;
  }
  ASSERT_TRUE(WaitForQuiet(sent)) << WholeLog();
  std::string log = WholeLog();
  const std::int64_t stored = Stored();
  EXPECT_EQ(static_cast<std::uint64_t>(stored) + LoggedDrops(log), sent) << log;
  std::cout << GetParam().name << ": sent " << sent << ", stored " << stored
            << ", logged as dropped " << LoggedDrops(log) << " in " << DropLines(log)
            << " lines, log " << log.size() << " bytes\n";
  // A line per report and interval, not per item.
  EXPECT_LE(DropLines(log), 40u) << log;
  if (load == Load::TrapStorm || load == Load::SyslogFlood) {
    EXPECT_GT(LoggedDrops(log), 0u);
  }
  if (load == Load::FullDisk) {
    EXPECT_GT(LoggedSum(log, "DB Access failed. Dropped "), 0u);
  }

  StopService();
  log = WholeLog();
  EXPECT_THAT(log, HasSubstr("::Stopped TrapSink\n"));
  EXPECT_EQ(static_cast<std::uint64_t>(stored) + LoggedDrops(log), sent) << log;
  EXPECT_EQ(Status().win32ExitCode, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Losses, ReceiverLossTest,
    ::testing::Values(LossCase{"TrapStormSQLite", db::Engine::SQLite, Load::TrapStorm},
                      LossCase{"TrapStormPostgreSQL", db::Engine::PostgreSQL, Load::TrapStorm},
                      LossCase{"SyslogFloodSQLite", db::Engine::SQLite, Load::SyslogFlood},
                      LossCase{"SyslogFloodPostgreSQL", db::Engine::PostgreSQL, Load::SyslogFlood},
                      LossCase{"FullDiskSQLite", db::Engine::SQLite, Load::FullDisk},
                      LossCase{"FullDiskPostgreSQL", db::Engine::PostgreSQL, Load::FullDisk},
                      LossCase{"DatabaseGiveUpSQLite", db::Engine::SQLite, Load::DatabaseGiveUp},
                      LossCase{"DatabaseGiveUpPostgreSQL", db::Engine::PostgreSQL,
                               Load::DatabaseGiveUp}),
    [](const auto& info) { return std::string(info.param.name); });

// A stop (kxsc stop) in the middle of a storm of 10,000 traps a second: every trap the
// receiver decoded (each logs "Rxed Trap from" at this debug level) is stored or counted.
TEST_P(ReceiverServiceTest, AStopDuringAStormLeavesNoDecodedTrapUntold) {
  WriteIni(source().name(), "logsize = 1048576\n");
  StartReceiver();
  std::atomic<bool> stop{false};
  std::uint64_t sent = 0;
  std::thread storm([&] { sent = Flood(kTrapPort, TrapDatagram(), 30000, 10000, &stop); });
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  StopService();
  stop = true;
  storm.join();
  const std::string log = WholeLog();
  ASSERT_THAT(log, HasSubstr("::Stopped TrapSink\n"));
  std::size_t decoded = 0;
  for (std::size_t at = 0; (at = log.find("::Rxed Trap from 10.1.1.1.\n", at)) != std::string::npos;
       ++at)
    ++decoded;
  const std::int64_t stored = Count("EventTrap");
  EXPECT_GT(decoded, 0u);
  EXPECT_EQ(static_cast<std::uint64_t>(stored) + LoggedSum(log, "Dropped Trap...no buffers: ") +
                LoggedSum(log, "items at the stop"),
            decoded)
      << "sent " << sent;
  std::cout << "stop in a storm: sent " << sent << ", decoded " << decoded << ", stored " << stored
            << ", counted at the stop " << LoggedSum(log, "::Dropped ") << "\n";
}

// A receiver started while its database server is down: the MIB store names traps from the
// start, and its trap definitions reach the database once the server is up.
class ReceiverOwnServerTest : public ::testing::Test, public ReceiverMachine {
 protected:
  void SetUp() override {
    cluster_ = db::testing::PostgresCluster::Create();
    if (!cluster_) GTEST_SKIP() << "no PostgreSQL server binaries";
    source_ = std::make_unique<db::testing::TestDataSource>(cluster_->server());
    SetUpMachine(source_->name());
  }
  void TearDown() override {
    TearDownMachine();
    source_.reset();
    cluster_.reset();
  }

  std::unique_ptr<db::testing::PostgresCluster> cluster_;
  std::unique_ptr<db::testing::TestDataSource> source_;
};

TEST_F(ReceiverOwnServerTest, AReceiverStartedWhileItsServerIsDownStillNamesTraps) {
  cluster_->stop();
  StartService();
  ASSERT_TRUE(WaitFor([this] {
    return Log().find("connecting again in 2000 ms") != std::string::npos;
  })) << Log();
  cluster_->start();
  ASSERT_TRUE(WaitFor([this] {
    const std::string log = Log();
    return log.find("Listening for traps.") != std::string::npos &&
           log.find("Started DB Action Thread...") != std::string::npos;
  })) << Log();
  ASSERT_EQ(TrapV1({"1.3.6.1.4.1.8072.3.2.10", "10.1.1.1", "6", "1", "", "1.3.6.1.2.1.1.5.0",
                    "s", "core-router"})
                .exitCode,
            0);
  auto db = source_->connect();
  ASSERT_TRUE(WaitFor([&] {
    return db->queryOne("SELECT COUNT(*) FROM EventTrap")->int64(0) == 1;
  })) << Log();
  EXPECT_EQ(db->queryOne("SELECT EventDescription FROM EventTrap")->text(0), "sysName=core-router");
  EXPECT_GT(db->queryOne("SELECT COUNT(*) FROM EventStructure")->int64(0), 0) << Log();
  EXPECT_THAT(Log(), Not(HasSubstr("Reading MIBS failed.")));
}

}  // namespace
}  // namespace cvd::e2e
