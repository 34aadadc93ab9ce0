#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <fstream>
#include <thread>

#include "db/testing/db_test.h"
#include "libs/eventfeed/tests/feed_rows.h"
#include "libs/kxsins/kxsins_api.h"
#include "libs/kxsins/tests/library.h"
#include "testsupport/temp_dir.h"

namespace cvd::kxsins {
namespace {

using namespace std::chrono_literals;

struct FeedExports {
  explicit FeedExports(const testing::Library& library)
      : start(library.get<decltype(::StartRecvEvents)>("StartRecvEvents")),
        stop(library.get<decltype(::StopRecvEvents)>("StopRecvEvents")),
        next(library.get<decltype(::GetEventFromList)>("GetEventFromList")),
        resolve(library.get<decltype(::KxResolveSystemName)>("KxResolveSystemName")),
        installTime(library.get<decltype(::GetInstallTime)>("GetInstallTime")) {}
  decltype(::StartRecvEvents)* start;
  decltype(::StopRecvEvents)* stop;
  decltype(::GetEventFromList)* next;
  decltype(::KxResolveSystemName)* resolve;
  decltype(::GetInstallTime)* installTime;
};

// The console's buffers and the record pointing at them.
struct ConsoleEvent {
  char source[256] = "untouched", oid[256] = "", description[256] = "", extended[256] = "",
       notes[256] = "";
  EventInfo info{source, oid, -7, description, extended, -7, notes, -7, -7, -7};
};

class FeedExportsTest : public db::testing::DatabaseTest {
 protected:
  testing::Library library_{CVD_KXSINS_LIBRARY};
  FeedExports feed_{library_};
};

// The console's view: start from a time, take the events one at a time until none is left,
// stop. An empty queue leaves the console's record untouched.
TEST_P(FeedExportsTest, ConsoleTakesEventsThroughTheRecord) {
  eventfeed::testing::InsertTrap(db(), 99, "192.0.2.9", "too old");
  std::int32_t first = eventfeed::testing::InsertTrap(db(), 100, "192.0.2.10", "one");
  eventfeed::testing::InsertTrap(db(), 101, "192.0.2.11", "two");

  ConsoleEvent event;
  ASSERT_EQ(feed_.start(100), 2000);
  auto deadline = std::chrono::steady_clock::now() + 20s;
  while (feed_.next(&event.info) == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(20ms);
  EXPECT_STREQ(event.source, "192.0.2.10");
  EXPECT_STREQ(event.oid, "1.3.6.1.4.1.9");
  EXPECT_STREQ(event.description, "one");
  EXPECT_EQ(event.info.SequenceNumber, first);
  EXPECT_EQ(event.info.GenericTrap, 6);
  EXPECT_EQ(event.info.SpecificTrap, 17);
  EXPECT_EQ(event.info.EventTime, 100);
  EXPECT_EQ(event.info.Watermark, 101);

  ASSERT_EQ(feed_.next(&event.info), 1);  // the whole cycle was queued together
  EXPECT_STREQ(event.description, "two");
  ConsoleEvent empty;
  EXPECT_EQ(feed_.next(&empty.info), 0);
  EXPECT_STREQ(empty.source, "untouched");
  EXPECT_EQ(empty.info.EventTime, -7);
  EXPECT_EQ(feed_.stop(), 2000);
  EXPECT_EQ(feed_.next(&empty.info), 0);
  EXPECT_EQ(feed_.stop(), 2000);  // stopping a stopped feed
}

CVD_DB_TEST_ON_ALL_ENGINES(FeedExportsTest);

TEST(KxsInsExportsTest, StartWithoutDataSourceIs2007) {
  cvd::testing::TempDir folder;
  cvd::testing::ScopedEnv ini("ODBCINI", (folder / "odbc.ini").string());
  cvd::testing::ScopedEnv sysIni("ODBCSYSINI", folder.path().string());
  testing::Library library(CVD_KXSINS_LIBRARY);
  FeedExports feed(library);
  EXPECT_EQ(feed.start(0), 2007);
  EXPECT_EQ(feed.stop(), 2000);
}

TEST(KxsInsExportsTest, InstallTimeIsNow) {
  testing::Library library(CVD_KXSINS_LIBRARY);
  FeedExports feed(library);
  std::int32_t before = static_cast<std::int32_t>(std::time(nullptr));
  std::int32_t now = feed.installTime();
  EXPECT_GE(now, before);
  EXPECT_LE(now, static_cast<std::int32_t>(std::time(nullptr)));
}

// Polls the look-up as the console's timer does until it hands back a result.
std::int32_t Collect(const FeedExports& feed, char* buffer) {
  auto deadline = std::chrono::steady_clock::now() + 20s;
  std::int32_t result = feed.resolve(buffer);
  while (result == 2 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(10ms);
    result = feed.resolve(buffer);
  }
  return result;
}

// The look-up's steps: an empty buffer does nothing; an address starts a look-up whose result
// (the name from the network map, or the text itself) comes back in the buffer.
TEST(KxsInsExportsTest, ResolvesAddressesAsynchronously) {
  cvd::testing::TempDir folder;
  std::ofstream(folder / "site.map") << "[names]\nagent-one = 192.0.2.21\n";
  cvd::testing::ScopedEnv map("CVD_NETWORK_MAP", (folder / "site.map").string());
  testing::Library library(CVD_KXSINS_LIBRARY);
  FeedExports feed(library);

  char buffer[256] = "";
  EXPECT_EQ(feed.resolve(buffer), 3);
  EXPECT_STREQ(buffer, "");
  EXPECT_EQ(feed.resolve(nullptr), 3);

  struct Case {
    const char* text;
    const char* result;
  } cases[] = {
      {"192.0.2.21", "agent-one"},
      {"192.0.2.22", "192.0.2.22"},  // no name: the address comes back
      {"not an address", "not an address"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::snprintf(buffer, sizeof buffer, "%s", c.text);
    ASSERT_EQ(feed.resolve(buffer), 1);
    char other[256] = "ignored while running";
    EXPECT_EQ(Collect(feed, other), 3);
    EXPECT_STREQ(other, c.result);
  }
}

}  // namespace
}  // namespace cvd::kxsins
