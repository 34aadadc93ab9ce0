#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "db/testing/db_test.h"
#include "db/testing/pg_cluster.h"
#include "libs/eventfeed/event_feed.h"
#include "libs/eventfeed/tests/feed_rows.h"

namespace cvd::eventfeed {
namespace {

using namespace std::chrono_literals;
using testing::InsertTrap;

// A pacer the test steps by hand: each pause is counted and lasts until step() or interrupt().
class SteppedPacer : public Pacer {
 public:
  void pause(std::chrono::milliseconds period) override {
    std::unique_lock lock(mutex_);
    lastPeriod_ = period;
    ++pauses_;
    changed_.notify_all();
    std::size_t ticket = steps_;
    changed_.wait(lock, [&] { return interrupted_ || steps_ > ticket; });
  }
  void interrupt() override {
    std::lock_guard lock(mutex_);
    interrupted_ = true;
    changed_.notify_all();
  }
  void reset() override {
    std::lock_guard lock(mutex_);
    interrupted_ = false;
  }
  void step() {
    std::lock_guard lock(mutex_);
    ++steps_;
    changed_.notify_all();
  }
  // Waits (at most 20 s) until the thread has paused `count` times in all.
  bool waitForPauses(std::size_t count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, 20s, [&] { return pauses_ >= count; });
  }
  std::chrono::milliseconds lastPeriod() {
    std::lock_guard lock(mutex_);
    return lastPeriod_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::size_t pauses_ = 0, steps_ = 0;
  bool interrupted_ = false;
  std::chrono::milliseconds lastPeriod_{0};
};

class EventFeedTest : public db::testing::DatabaseTest {};

// The threads of this process, as the kernel lists them: a thread leaves the list once it
// has wholly ended, not when its body returns.
std::ptrdiff_t ThreadCount() {
  return std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                       std::filesystem::directory_iterator());
}

// The polling thread runs a cycle, pauses for the 5-second period, and runs the next when
// stepped; stop() wakes it from its pause and returns once it has ended.
TEST_P(EventFeedTest, ThreadPollsCycleByCycleAndStops) {
  InsertTrap(db(), 100, "192.0.2.1", "first");
  auto pacer = std::make_unique<SteppedPacer>();
  SteppedPacer& steps = *pacer;
  EventFeed feed(source().name(), std::move(pacer));
  const std::ptrdiff_t threadsBefore = ThreadCount();
  ASSERT_EQ(feed.start(100), kFeedStarted);
  ASSERT_TRUE(steps.waitForPauses(1));
  EXPECT_EQ(steps.lastPeriod(), 5000ms);
  EXPECT_EQ(feed.threadExitCode(), win32::kStillActive);
  ASSERT_NE(feed.queue(), nullptr);
  EXPECT_STREQ(feed.queue()->takeOldest()->EventDescription, "first");
  EXPECT_FALSE(feed.queue()->takeOldest());

  InsertTrap(db(), 100, "192.0.2.1", "second");
  steps.step();
  ASSERT_TRUE(steps.waitForPauses(2));
  EXPECT_STREQ(feed.queue()->takeOldest()->EventDescription, "second");

  InsertTrap(db(), 101, "192.0.2.1", "dropped at stop");
  feed.stop();
  // Joined, not only finished with its body: a program that ends right after stop() (a
  // library unloaded, the process's exit checks) finds no thread of the feed still leaving.
  EXPECT_EQ(ThreadCount(), threadsBefore);
  EXPECT_EQ(feed.threadExitCode(), 0);
  EXPECT_FALSE(feed.running());
  EXPECT_EQ(feed.queue(), nullptr);

  // A restart begins afresh from its own start time.
  ASSERT_EQ(feed.start(101), kFeedStarted);
  ASSERT_TRUE(steps.waitForPauses(3));
  EXPECT_STREQ(feed.queue()->takeOldest()->EventDescription, "dropped at stop");
  feed.stop();
}

CVD_DB_TEST_ON_ALL_ENGINES(EventFeedTest);

// Without the data source the feed reports 2007 and still runs, finding nothing.
TEST(EventFeedWithoutDatabaseTest, UnknownDataSourceIs2007) {
  cvd::testing::TempDir folder;
  cvd::testing::ScopedEnv ini("ODBCINI", (folder / "odbc.ini").string());
  cvd::testing::ScopedEnv sysIni("ODBCSYSINI", folder.path().string());
  EventFeed feed("cvddb");
  EXPECT_EQ(feed.start(0), kFeedNoConnection);
  EXPECT_TRUE(feed.running());
  EXPECT_EQ(feed.queue()->size(), 0u);
  feed.stop();
  EXPECT_FALSE(feed.running());
}

// The feed outlives its database server: the cycle after a restart connects again and reads
// on from the watermark, a cycle while the server is down reads nothing and the thread runs
// on, and what was stored meanwhile (the watermark's own second included) comes once, in
// order, when the server is back.
TEST(EventFeedServerTest, ARestartOrAStopOfTheServerLosesNoTrapAndRepeatsNone) {
  auto cluster = db::testing::PostgresCluster::Create();
  if (!cluster) GTEST_SKIP() << "no PostgreSQL server binaries";
  db::testing::TestDataSource source(cluster->server());
  auto db = source.connect();
  InsertTrap(*db, 100, "192.0.2.1", "before");
  auto pacer = std::make_unique<SteppedPacer>();
  SteppedPacer& steps = *pacer;
  EventFeed feed(source.name(), std::move(pacer));
  feed.setReconnectWaits({0ms, 0ms});
  ASSERT_EQ(feed.start(100), kFeedStarted);
  ASSERT_TRUE(steps.waitForPauses(1));
  std::vector<std::string> taken;
  auto takeAll = [&] {
    while (auto event = feed.queue()->takeOldest()) taken.push_back(event->EventDescription);
  };
  std::size_t pauses = 1;
  auto cycle = [&] {
    steps.step();
    ASSERT_TRUE(steps.waitForPauses(++pauses));
    takeAll();
  };
  takeAll();

  cluster->restart();
  db = source.connect();
  InsertTrap(*db, 100, "192.0.2.1", "after the restart");
  cycle();
  EXPECT_EQ(taken, (std::vector<std::string>{"before", "after the restart"}));

  db.reset();
  cluster->stop();
  cycle();
  EXPECT_TRUE(feed.running());
  cluster->start();
  db = source.connect();
  InsertTrap(*db, 100, "192.0.2.1", "same second, while down");
  InsertTrap(*db, 101, "192.0.2.1", "next second");
  cycle();
  cycle();
  EXPECT_EQ(taken, (std::vector<std::string>{"before", "after the restart",
                                             "same second, while down", "next second"}));
  feed.stop();
}

}  // namespace
}  // namespace cvd::eventfeed
