#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <iterator>
#include <mutex>

#include "db/testing/db_test.h"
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

}  // namespace
}  // namespace cvd::eventfeed
