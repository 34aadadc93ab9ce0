// What the receiver service loses is written when it is lost: under a trap storm, a syslog
// flood, a full disk and a database that refuses every item, once the receiver has been quiet
// for a while and again after the service is stopped, the rows stored and the drops the
// log counts (the kernel's among them) add up to what was sent, in a bounded number of lines.
// The receiver runs on a short pacing second (see receiver_service_fixture.h), so its drop
// reports write a line a second at most.
// A stop in the middle of a storm leaves nothing the receiver read unstored and uncounted. A
// receiver started while its database server is down names traps through its MIB store and
// stores the traps sent before the server came up.
#include <sys/mount.h>
#include <sys/statvfs.h>

#include <atomic>
#include <iostream>
#include <thread>

#include "db/setup/setup.h"
#include "db/testing/pg_cluster.h"
#include "receiver/core/drop_report.h"
#include "receiver/tests/logged_counts.h"
#include "tests/e2e/receiver_service_fixture.h"
#include "tests/e2e/trap_flood.h"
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

std::vector<std::uint8_t> SyslogDatagram() {
  const std::string text = "<13>Dec 15 07:00:00 host flood: disk failing";
  return {text.begin(), text.end()};
}

// Every drop the log counts, on any path (the action queue's, the trap port's and the
// kernel's socket buffers, the items the database refused, those left at the stop), each
// loss once.
std::uint64_t DroppedInLog(const std::string& log) {
  return receiver::testing::LoggedDrops(log).sum;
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
                  static_cast<std::uint64_t>(now.first) + DroppedInLog(log) == sent)) {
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
  // Every drop line of the log, whatever its text, adds up to what was not stored: no loss is
  // told twice, and none goes untold.
  const receiver::testing::LoggedDropLines drops = receiver::testing::LoggedDrops(log);
  EXPECT_EQ(drops.sum, sent - static_cast<std::uint64_t>(stored)) << log;
  EXPECT_THAT(drops.unknown, ::testing::IsEmpty());
  std::cout << GetParam().name << ": sent " << sent << ", stored " << stored
            << ", logged as dropped " << drops.sum << " in " << drops.lines << " lines, log "
            << log.size() << " bytes\n";
  // A line per report and interval, not per item.
  EXPECT_LE(drops.lines, 40) << log;
  if (load == Load::TrapStorm || load == Load::SyslogFlood) {
    EXPECT_GT(DroppedInLog(log), 0u);
  }
  if (load == Load::FullDisk) {
    EXPECT_GT(LoggedSum(log, "DB Access failed. Dropped "), 0u);
  }

  StopService();
  log = WholeLog();
  EXPECT_THAT(log, HasSubstr("::Stopped TrapSink\n"));
  EXPECT_EQ(DroppedInLog(log), sent - static_cast<std::uint64_t>(stored)) << log;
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

// A stop (kxsc stop) in the middle of a storm, at several rates: every trap the receiver
// read from its port (the kernel's count of this namespace) is stored or counted in the log
// by the time the service reads as stopped. The kernel's own drops, of datagrams never read,
// are told too but are no part of what was read.
TEST_P(ReceiverServiceTest, AStopDuringAStormLeavesNothingReadUntold) {
  struct Rate {
    int perSecond;  // 0: as fast as one socket sends
    std::uint64_t most;
  };
  WriteIni(source().name(), "logsize = 1048576\ndebug = 2\n");
  for (const Rate rate : {Rate{10000, 30000}, Rate{30000, 90000}, Rate{0, 2000000}}) {
    SCOPED_TRACE(rate.perSecond);
    std::filesystem::remove(install_ / "trapsinklog.txt");
    db().execute("DELETE FROM EventTrap");
    StartReceiver();
    const UdpCounters before = ReadUdpCounters();
    std::atomic<bool> stop{false};
    std::uint64_t sent = 0;
    std::thread storm(
        [&] { sent = Flood(kTrapPort, TrapDatagram(), rate.most, rate.perSecond, &stop); });
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    StopService();
    stop = true;
    storm.join();
    const UdpCounters after = ReadUdpCounters();
    const std::string log = WholeLog();
    ASSERT_THAT(log, HasSubstr("::Stopped TrapSink\n"));
    const std::uint64_t read = after.inDatagrams - before.inDatagrams;
    const std::uint64_t stored = static_cast<std::uint64_t>(Count("EventTrap"));
    const receiver::testing::LoggedDropLines drops = receiver::testing::LoggedDrops(log);
    const std::uint64_t notRead = KernelDropsInLog(log);  // told in their own line
    EXPECT_GT(read, 0u);
    EXPECT_EQ(stored + drops.sum - notRead, read) << "sent " << sent << "\n" << log;
    EXPECT_THAT(drops.unknown, ::testing::IsEmpty());
    std::cout << "stop in a storm at " << (rate.perSecond ? std::to_string(rate.perSecond) : "most")
              << "/s: sent " << sent << ", read " << read << ", stored " << stored << ", logged "
              << drops.sum - notRead << " (and " << notRead << " the kernel dropped; RcvbufErrors "
              << after.rcvbufErrors - before.rcvbufErrors << ")\n";
  }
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
           log.find("DB Action Thread connected to the database.") != std::string::npos;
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
  // The trap definitions go in once the server answers their writer's next attempt.
  EXPECT_TRUE(WaitFor([&] {
    return db->queryOne("SELECT COUNT(*) FROM EventStructure")->int64(0) > 0;
  })) << Log();
  EXPECT_THAT(Log(), Not(HasSubstr("Reading MIBS failed.")));
}

// The same start with traps sent while the server is still down: the queue holds them from the
// start, as in a later outage, and every one is stored once the server is up.
TEST_F(ReceiverOwnServerTest, TrapsSentBeforeTheFirstConnectionAreStoredOnceTheServerIsUp) {
  constexpr std::uint64_t kTraps = 100;
  cluster_->stop();
  StartService();
  ASSERT_TRUE(WaitFor([this] {
    const std::string log = Log();
    return log.find("connecting again in 2000 ms") != std::string::npos &&
           log.find("Listening for traps.") != std::string::npos;
  })) << Log();
  ASSERT_EQ(Flood(kTrapPort, TrapDatagram(), kTraps, 1000), kTraps);
  // The trap thread has read them all (the kernel's count) before the server comes up.
  ASSERT_TRUE(WaitFor([] { return ReadUdpCounters().inDatagrams >= kTraps; }));
  cluster_->start();
  auto db = source_->connect();
  ASSERT_TRUE(WaitFor([&] {
    return db->queryOne("SELECT COUNT(*) FROM EventTrap")->int64(0) ==
           static_cast<std::int64_t>(kTraps);
  })) << Log();
  StopService();
  EXPECT_EQ(db->queryOne("SELECT COUNT(*) FROM EventTrap")->int64(0),
            static_cast<std::int64_t>(kTraps));
  EXPECT_EQ(DroppedInLog(WholeLog()), 0u) << WholeLog();
}

}  // namespace
}  // namespace cvd::e2e
