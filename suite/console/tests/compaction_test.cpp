// Compaction of a seeded database on every engine, with stand-in services holding it: the
// running ones are stopped before and started after, a stopped one stays stopped, and a
// transaction that another program holds open makes it fail cleanly.
#include <gtest/gtest.h>
#include <signal.h>

#include <future>
#include <map>

#include "db/schema/schema.h"
#include "platform/process/process.h"
#include "platform/service/run_state.h"
#include "platform/service/service_manager.h"
#include "platform/service/service_wait.h"
#include "suite/console/compaction.h"
#include "suite/console/tests/console_fixture.h"
#include "testsupport/wait_for.h"

namespace cvd::suite {
namespace {

using namespace std::chrono_literals;

const std::vector<HoldingService> kHolders = {{"YqwService", "Tidemark? for Windows"},
                                              {"QWReceiver", "Marlowen for Windows"},
                                              {"KxReceiver", "KxReceiver"}};

class CompactionTest : public testing::ConsoleDatabaseTest {
 protected:
  void SetUp() override {
    ConsoleDatabaseTest::SetUp();
    if (IsSkipped()) return;
    reg::Key control;
    registry.registry().createKey(reg::Hive::LocalMachine, service::kControlKey,
                                  reg::access::kAllAccess, control);
    control.set(service::kPipeTimeoutValue, reg::Value::Dword(10000));
    manager_ = service::OpenSCManager(service::kManagerAllAccess);
    for (const auto& holder : kHolders) {
      service::ServiceConfig config;
      std::filesystem::create_directories(registry.root() / holder.name);
      config.imagePath = std::string("\"") + STAND_IN_SERVICE + "\" \"" +
                         (registry.root() / holder.name).string() + "\"";
      services_[holder.name] =
          service::CreateService(manager_, holder.name, service::kServiceAllAccess, config);
      ASSERT_TRUE(services_[holder.name]) << holder.name;
    }
    // The change-tracking service is installed but not running.
    for (const char* running : {"QWReceiver", "KxReceiver"}) {
      ASSERT_TRUE(service::StartAndWait(services_[running], 10s)) << running;
    }
    // Room for VACUUM to give back: rows written and deleted again.
    const std::string filler(2000, 'x');
    {
      db::Transaction transaction(db());
      for (int i = 0; i < 400; ++i)
        db().execute(
            "INSERT INTO System_Table (System_Name, LogTicks, LogTime, System_Type, "
            "System_Description, IP_Address) VALUES (?, 1, '', 4, ?, '')",
            {"FILLER" + std::to_string(i), filler});
      transaction.commit();
    }
    db().execute("DELETE FROM System_Table WHERE LogTicks = 1");
  }
  void TearDown() override {
    for (auto& [name, handle] : services_) {
      auto launch = service::RunFolder(registry.root(), name).readLaunch();
      if (launch && process::IsAlive(*launch)) kill(launch->pid, SIGKILL);
    }
    ConsoleDatabaseTest::TearDown();
  }

  std::uint32_t state(const std::string& name) {
    service::ServiceStatus status;
    service::QueryServiceStatus(services_[name], status);
    return status.currentState;
  }
  std::map<std::string, std::uint32_t> states() {
    std::map<std::string, std::uint32_t> all;
    for (const auto& holder : kHolders) all[holder.name] = state(holder.name);
    return all;
  }
  int starts(const std::string& name) {
    std::ifstream in(registry.root() / name / "starts");
    int count = 0;
    for (std::string line; std::getline(in, line);) ++count;
    return count;
  }

  // The compaction as the dialog runs it; `duringCompaction` holds the services' states when
  // the compaction itself began.
  CompactionResult compact() {
    CompactionHooks hooks;
    hooks.releaseThreads = [] {};
    hooks.closeConnections = [this] { util.closeDbConnection(); };
    hooks.connect = [this] { return source().connect(); };
    hooks.progress = [this](const std::string& text, int percent) {
      progress_.push_back(percent);
      if (lines_.empty() || lines_.back() != text) lines_.push_back(text);
      if (text == "Compacting..." && percent == 35) duringCompaction = states();
    };
    DatabaseCompaction compaction(kHolders, prompt, hooks, 10s);
    return compaction.run();
  }

  // The tables' files on PostgreSQL: VACUUM FULL writes a table anew, in a file of another
  // number, so an unchanged number is a table left as it was.
  std::map<std::string, std::string> files() {
    std::map<std::string, std::string> numbers;
    if (engine() != db::Engine::PostgreSQL) return numbers;
    for (const auto& table : db::schema::EventDatabase().tables)
      numbers[table.name] =
          db().queryOne("SELECT pg_relation_filenode(to_regclass(?))", {table.name})->text(0);
    return numbers;
  }

  std::string integrity() {
    if (engine() == db::Engine::PostgreSQL) return "ok";
    return db().queryOne("PRAGMA integrity_check")->text(0);
  }

  std::map<std::string, std::uint32_t> duringCompaction;
  std::vector<int> progress_;
  std::vector<std::string> lines_;

 private:
  service::ScHandle manager_;
  std::map<std::string, service::ScHandle> services_;
};

TEST_P(CompactionTest, RunningServicesStopForItAndStartAgain) {
  const auto computers = rows("SELECT System_Name, System_Description FROM System_Table");
  CompactionResult result = compact();
  EXPECT_TRUE(prompt.shown.empty()) << prompt.shown.front().text;
  ASSERT_TRUE(result.done);
  EXPECT_LT(result.sizeAfter, result.sizeBefore);
  EXPECT_EQ(duringCompaction,
            (std::map<std::string, std::uint32_t>{{"YqwService", service::kStopped},
                                                  {"QWReceiver", service::kStopped},
                                                  {"KxReceiver", service::kStopped}}));
  EXPECT_EQ(state("QWReceiver"), service::kRunning);
  EXPECT_EQ(state("KxReceiver"), service::kRunning);
  EXPECT_EQ(starts("QWReceiver"), 2);
  EXPECT_EQ(starts("KxReceiver"), 2);
  // Only what was running is started again.
  EXPECT_EQ(state("YqwService"), service::kStopped);
  EXPECT_EQ(starts("YqwService"), 0);
  EXPECT_EQ(progress_.back(), 100);
  EXPECT_TRUE(std::is_sorted(progress_.begin(), progress_.end()));
  // Each step is told while it runs, the services' start again included.
  EXPECT_EQ(
      lines_,
      (std::vector<std::string>{
          "Initializing...", "Opening Service Manager", "Stoping Tidemark? for Windows Service",
          "Stoping Marlowen for Windows Service", "Stoping KxReceiver Service", "Compacting...",
          "Checking integrity of compacted Database", "Starting Marlowen for Windows Service",
          "Starting KxReceiver Service", "Closing Service Manager"}));

  auto fresh = source().connect();
  EXPECT_EQ(inventory::testing::TableRows(
                *fresh, "SELECT System_Name, System_Description FROM System_Table"),
            computers);
  EXPECT_EQ(integrity(), "ok");
  EXPECT_EQ(DatabaseSize(*fresh), result.sizeAfter);
}

TEST_P(CompactionTest, ATransactionHeldElsewhereFailsItCleanly) {
  auto other = source().connect();
  std::optional<db::Transaction> held(std::in_place, *other);
  other->execute(
      "INSERT INTO System_Table (System_Name, LogTicks, LogTime, System_Type, System_Description, "
      "IP_Address) VALUES ('HOTEL', 0, '', 4, 'theirs', '')");
  const auto computers = rows("SELECT System_Name, System_Description FROM System_Table");
  // A held table is waited for once, before any table is compacted, so that the failure comes
  // after that wait, whatever the size of the tables that come before it.
  const auto filesBefore = files();

  CompactionResult result = compact();
  EXPECT_FALSE(result.done);
  EXPECT_EQ(files(), filesBefore);
  ASSERT_EQ(prompt.shown.size(), 2u);
  EXPECT_EQ(prompt.shown[0].icon, ui::Icon::Critical);  // the engine's own description
  EXPECT_FALSE(prompt.shown[0].text.empty());
  EXPECT_EQ(prompt.shown[1],
            (ui::Message{"Corvida Management Console",
                         "Database compaction encountered error.\rPlease ensure that all Corvida "
                         "components are closed and try again.\r\rIf the problem persists please "
                         "contact support and report this problem.",
                         ui::Icon::Critical}));
  // The services run again and the other program's work is whole.
  EXPECT_EQ(state("QWReceiver"), service::kRunning);
  EXPECT_EQ(state("KxReceiver"), service::kRunning);
  held->commit();
  held.reset();
  EXPECT_EQ(rows("SELECT System_Name, System_Description FROM System_Table"), [&] {
    auto all = computers;
    all.insert("HOTEL|theirs");
    return all;
  }());
  EXPECT_EQ(integrity(), "ok");
}

// PostgreSQL compacts table by table, outside a transaction, after its check of every
// table's lock: a lock another program takes after that check fails the compaction at that
// table, once the tables before it are rewritten, and the failure names the table. Here the
// check waits for the last table, held by one program, while another queues for a table in
// the middle; it gets that table the moment the check lets go of the locks.
TEST_P(CompactionTest, ALockTakenAfterTheCheckFailsItAtItsTable) {
  if (engine() != db::Engine::PostgreSQL) GTEST_SKIP() << "SQLite compacts in one statement";
  const auto& tables = db::schema::EventDatabase().tables;
  const std::string last = tables.back().name;
  const std::string taken = "System_Table";
  auto monitor = source().connect();
  auto early = source().connect();
  auto late = source().connect();
  const auto waitsFor = [&](const std::string& table) {
    return cvd::testing::WaitUntil(
        [&] {
          return monitor
                     ->queryOne("SELECT COUNT(*) FROM pg_locks l JOIN pg_class c ON c.oid = "
                                "l.relation WHERE NOT l.granted AND c.relname = lower(?)",
                                {table})
                     ->int64(0) > 0;
        },
        60s);
  };
  std::optional<db::Transaction> earlyHold(std::in_place, *early);
  early->execute("LOCK TABLE " + last + " IN ACCESS SHARE MODE");
  std::optional<db::Transaction> lateHold;
  auto others = std::async(std::launch::async, [&] {
    if (!waitsFor(last)) return false;  // the check waits for the last table
    auto queued = std::async(std::launch::async, [&] {
      lateHold.emplace(*late);
      late->execute("LOCK TABLE " + taken + " IN ACCESS SHARE MODE");
    });
    if (!waitsFor(taken)) return false;  // the other program queues behind the check
    earlyHold->commit();
    queued.get();
    return true;
  });
  const auto filesBefore = files();

  CompactionResult result = compact();
  ASSERT_TRUE(others.get());
  lateHold->commit();
  EXPECT_FALSE(result.done);
  ASSERT_EQ(prompt.shown.size(), 2u);
  EXPECT_EQ(prompt.shown[0].text.rfind("The table " + taken + " could not be compacted: ", 0), 0u)
      << prompt.shown[0].text;
  const auto filesAfter = files();
  bool before = true;
  for (const auto& table : tables) {
    if (table.name == taken) before = false;
    EXPECT_EQ(filesAfter.at(table.name) != filesBefore.at(table.name), before) << table.name;
  }
  EXPECT_EQ(state("KxReceiver"), service::kRunning);
}

TEST_P(CompactionTest, TheSizeLimitIsWrittenWhenMissingAndCompared) {
  ASSERT_TRUE(registry.set(reg::Hive::LocalMachine, "SOFTWARE\\Halcyra\\Corvida", "Version",
                           reg::Value::String("2.2.3")));
  EXPECT_FALSE(IsDatabaseOverLimit(registry.registry(), db()));
  EXPECT_EQ(registry.get(reg::Hive::LocalMachine, "SOFTWARE\\Halcyra\\Corvida", "MaxDBSize"),
            reg::Value::Dword(500));
  ASSERT_TRUE(registry.set(reg::Hive::LocalMachine, "SOFTWARE\\Halcyra\\Corvida", "MaxDBSize",
                           reg::Value::Dword(0)));
  EXPECT_TRUE(IsDatabaseOverLimit(registry.registry(), db()));
  // A limit of 4096 MB is compared in 64 bits, not wrapped round to a small one.
  ASSERT_TRUE(registry.set(reg::Hive::LocalMachine, "SOFTWARE\\Halcyra\\Corvida", "MaxDBSize",
                           reg::Value::Dword(4096)));
  EXPECT_FALSE(IsDatabaseOverLimit(registry.registry(), db()));
  EXPECT_EQ(SizeInMegabytes(1572864), 2);  // 1.5 MB: half to even
  EXPECT_EQ(SizeInMegabytes(2621440), 2);  // 2.5 MB
  EXPECT_EQ(SizeInMegabytes(5000000000), 4768);
}

CVD_DB_TEST_ON_ALL_ENGINES(CompactionTest);

}  // namespace
}  // namespace cvd::suite
