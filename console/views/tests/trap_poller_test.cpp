// The live-trap poller and the system-name resolver tick by tick. Over the event feed of
// libKxsIns.so on this test's database: traps stored between ticks reach the Systems counts
// and every live window in opening order, each once, and only the matching windows show them;
// a trap whose resolution fails is still shown; a burst of 5,000 traps between two ticks
// loses none and leaves a window at its limit. With a scripted feed: the trap-rate figures.
// The resolver's walk over named and unnamed rows, and names from the network map.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <set>

#include "console/common/kxsins_binding.h"
#include "console/views/tests/trap_list_fixture.h"
#include "console/views/trap_list_logic.h"
#include "console/views/trap_poller.h"
#include "testsupport/temp_dir.h"
#include "testsupport/wait_for.h"
#include "ui/doubles/scripted_prompt.h"

namespace cvd::console {
namespace {

using testing::kEnterprise;
using testing::kFilteredSource;
using testing::RecordingBusy;
using testing::StoredTrap;

// A live window as the poller sees it, recording each call in one shared list.
class RecordedWindow : public LiveTrapTarget {
 public:
  RecordedWindow(std::string name, TrapListLogic& logic, std::vector<std::string>& calls)
      : name_(std::move(name)), logic_(logic), calls_(calls) {}
  void PublicAddTraps(const traps::TrapInfo& trap) override {
    calls_.push_back(name_ + " " + std::to_string(trap.SequenceNumber));
    logic_.PublicAddTraps(trap);
  }
  void UpdateStatusBar() override {
    ++statusUpdates;
    logic_.UpdateStatusBar();
  }
  int statusUpdates = 0;

 private:
  std::string name_;
  TrapListLogic& logic_;
  std::vector<std::string>& calls_;
};

class TrapPollerTest : public testing::TrapListDbTest {
 protected:
  SystemsLogic systems(EventFeed& feed) {
    return SystemsLogic(SystemsSeams{db(), loadedCaches(), context_, feed, prompt_, busy_, log_,
                                     [](std::int32_t) {}, [] {}},
                        0);
  }
  TrapListLogic window(const SystemsLogic& systems, std::int32_t loadStatus,
                       const WindowCriteria& criteria = {}, const std::string& address = "") {
    TrapListLogic logic(TrapListSeams{db(), loadedCaches(), context_, prompt_, busy_, log_,
                                      [&systems] { return systems.PrevMaxTicks(); },
                                      [&systems] { return systems.StartTimeTicks(); }},
                        TrapListMode::Live);
    logic.LoadStatus = loadStatus;
    logic.SourceIP = address;
    logic.setCriteria(criteria);
    logic.Reset(context_.gMaxViewTraps);
    logic.setLoaded();
    return logic;
  }
  static std::vector<std::int32_t> Sequences(const TrapListLogic& logic) {
    std::vector<std::int32_t> sequences;
    for (const TrapRow& row : logic.rows()) sequences.push_back(row.SequenceNumber);
    return sequences;
  }
  // Ticks until the feed has handed over `total` traps in all.
  bool tickUntil(TrapPoller& poller, std::int32_t total) {
    return cvd::testing::WaitUntil(
        [&] {
          poller.CheckTraps();
          return context_.gTotalTraps >= total;
        },
        std::chrono::seconds(60));
  }

  cvd::testing::TempDir folder_;
  ConsoleContext context_;
  ui::testing::ScriptedPrompt prompt_;
  RecordingBusy busy_;
  DebugLog log_{true, folder_ / "KxConsole.Log"};
};

TEST_P(TrapPollerTest, TrapsStoredBetweenTicksReachTheMatchingWindowsInOpeningOrderOnce) {
  addSystem("alpha", "10.0.0.1");
  KxsInsEventFeed feed(CVD_KXSINS_LIBRARY);
  SystemsLogic logic = systems(feed);
  logic.Reset();
  WindowCriteria critical;
  critical.SeverityMatch = 5;
  TrapListLogic all = window(logic, kAllTrapsWindow);
  TrapListLogic alpha = window(logic, kPerSystemWindow, {}, "10.0.0.1");
  TrapListLogic onlyCritical = window(logic, kUserDefinedWindow, critical);
  std::vector<std::string> calls;
  RecordedWindow a("all", all, calls), b("alpha", alpha, calls), c("critical", onlyCritical, calls);
  TrapPoller poller(logic, [&] { return std::vector<LiveTrapTarget*>{&a, &b, &c}; });

  std::int32_t t1 = store(StoredTrap("10.0.0.1", 100).specific(15));
  std::int32_t t2 = store(StoredTrap("10.0.0.2", 100).specific(14));
  store(StoredTrap(kFilteredSource, 101).specific(15));
  ASSERT_TRUE(tickUntil(poller, 3));
  std::vector<std::string> expected;
  for (std::int32_t t : {t1, t2})
    for (const char* w : {"all ", "alpha ", "critical "}) expected.push_back(w + std::to_string(t));
  EXPECT_EQ(calls, expected) << "each unfiltered trap to every window, first opened first";
  EXPECT_EQ(Sequences(all), (std::vector<std::int32_t>{t1, t2}));
  EXPECT_EQ(Sequences(alpha), std::vector<std::int32_t>{t1});
  EXPECT_EQ(Sequences(onlyCritical), std::vector<std::int32_t>{t1});
  ASSERT_EQ(logic.rows().size(), 2u);
  EXPECT_EQ(logic.rows()[0].row.counts, (std::array<std::int32_t, 6>{1, 0, 0, 0, 0, 0}));
  EXPECT_EQ(logic.rows()[1].row.counts, (std::array<std::int32_t, 6>{0, 1, 0, 0, 0, 0}));

  // A trap stored later in the same second still comes, once; more ticks add nothing.
  std::int32_t t4 = store(StoredTrap("10.0.0.1", 101).specific(15));
  ASSERT_TRUE(tickUntil(poller, 4));
  for (int tick = 0; tick < 3; ++tick) poller.CheckTraps();
  EXPECT_EQ(Sequences(all), (std::vector<std::int32_t>{t1, t2, t4}));
  EXPECT_EQ(Sequences(onlyCritical), (std::vector<std::int32_t>{t1, t4}));
  EXPECT_EQ(calls.size(), 9u);
  EXPECT_EQ(context_.gTotalTraps, 4);
  EXPECT_EQ(a.statusUpdates, c.statusUpdates);
  EXPECT_GE(a.statusUpdates, 5) << "every tick rewrites every status bar";
  EXPECT_EQ(all.panels()[2], "Total Traps In Window: 3 ");
  EXPECT_EQ(feed.StopRecvEvents(), kFeedStopped);
}

// A trap whose names cannot be looked up (the MIB table is gone) is counted and shown under
// its OID, and the error is logged; the traps after it in the same tick come too.
TEST_P(TrapPollerTest, AnErrorWhileOneTrapIsHandledStillShowsIt) {
  KxsInsEventFeed feed(CVD_KXSINS_LIBRARY);
  SystemsLogic logic = systems(feed);
  logic.Reset();
  TrapListLogic all = window(logic, kAllTrapsWindow);
  std::vector<std::string> calls;
  RecordedWindow a("all", all, calls);
  TrapPoller poller(logic, [&] { return std::vector<LiveTrapTarget*>{&a}; });
  traps::TrapInfo cached;  // this trap's names are in the cache already
  cached.EnterpriseOid = kEnterprise;
  cached.SpecificTrapID = 15;
  cached.Generic = 6;
  loadedCaches().ResolveTrap(cached);
  db().execute("DROP TABLE EventStructure");
  std::int32_t unknown =
      store(StoredTrap("10.0.0.3", 100).enterprise("1.3.6.1.4.1.4242").specific(7));
  std::int32_t known = store(StoredTrap("10.0.0.3", 100).specific(15));
  ASSERT_TRUE(tickUntil(poller, 2));
  ASSERT_EQ(Sequences(all), (std::vector<std::int32_t>{unknown, known}));
  EXPECT_EQ(all.rows()[0].TrapName, "1.3.6.1.4.1.4242.7");
  EXPECT_EQ(all.rows()[0].severity(), 0);
  ASSERT_EQ(logic.rows().size(), 1u);
  EXPECT_EQ(logic.rows()[0].row.counts, (std::array<std::int32_t, 6>{1, 0, 0, 0, 0, 1}))
      << "the failed one counted as Clear";
  EXPECT_EQ(all.rows()[1].severity(), 5);
  std::ifstream logged(folder_ / "KxConsole.Log");
  std::string line;
  EXPECT_TRUE(std::getline(logged, line)) << "the error is in the debug log";
  EXPECT_EQ(feed.StopRecvEvents(), kFeedStopped);
}

// 5,000 traps stored between two ticks: every one counted once, the window at its limit with
// the newest of them in order.
TEST_P(TrapPollerTest, ABurstBetweenTwoTicksLosesNothing) {
  context_.gMaxViewTraps = 1000;
  KxsInsEventFeed feed(CVD_KXSINS_LIBRARY);
  SystemsLogic logic = systems(feed);
  logic.Reset();
  TrapListLogic all = window(logic, kAllTrapsWindow);
  std::vector<std::string> calls;
  RecordedWindow a("all", all, calls);
  TrapPoller poller(logic, [&] { return std::vector<LiveTrapTarget*>{&a}; });
  poller.CheckTraps();
  std::vector<std::int32_t> stored;
  {
    db::Transaction burst(db());
    for (int i = 0; i < 5000; ++i)
      stored.push_back(store(
          StoredTrap("10.0.0." + std::to_string(1 + i % 7), 100 + i / 100).specific(10 + i % 6)));
    burst.commit();
  }
  ASSERT_TRUE(tickUntil(poller, 5000));
  for (int tick = 0; tick < 3; ++tick) poller.CheckTraps();
  EXPECT_EQ(context_.gTotalTraps, 5000);
  EXPECT_EQ(calls.size(), 5000u);
  EXPECT_EQ(std::set<std::string>(calls.begin(), calls.end()).size(), 5000u) << "each once";
  std::int64_t counted = 0;
  for (const SystemsListRow& row : logic.rows())
    for (std::int32_t count : row.row.counts) counted += count;
  EXPECT_EQ(counted, 5000);
  EXPECT_EQ(Sequences(all), std::vector<std::int32_t>(stored.end() - 1000, stored.end()));
  EXPECT_EQ(feed.StopRecvEvents(), kFeedStopped);
}

// The rate over 31-tick periods: 10 traps every tick give 194 on the 30th tick after the
// window loaded (20 x 300 / 31) and 200 at the end of a full period; a tick that starts a
// period with 5 traps gives 100. A tick without traps still rewrites the status bars; a
// filtered trap counts in the rate and the total but reaches no window.
TEST_P(TrapPollerTest, TrapRateFigures) {
  testing::ScriptedFeed feed;
  SystemsLogic logic = systems(feed);
  logic.Reset();
  TrapListLogic all = window(logic, kAllTrapsWindow);
  std::vector<std::string> calls;
  RecordedWindow a("all", all, calls);
  TrapPoller poller(logic, [&] { return std::vector<LiveTrapTarget*>{&a}; });
  std::int32_t sequence = 0;
  auto tick = [&](int traps) {
    for (int i = 0; i < traps; ++i, ++sequence)
      feed.queued.push_back({"10.0.0.1", kEnterprise, "", "", "", 11, sequence, 6, 500, 500});
    poller.CheckTraps();
    return logic.panels()[7];
  };
  struct Case {
    int tick;  // counted from the load
    int traps;
    const char* rate;
  } cases[] = {{30, 10, "Trap Rate: 194 Trap(s) / Minute "},
               {31, 10, "Trap Rate: 200 Trap(s) / Minute "},
               {61, 10, "Trap Rate: 200 Trap(s) / Minute "},
               {62, 5, "Trap Rate: 100 Trap(s) / Minute "}};
  int done = 0;
  for (const Case& c : cases) {
    while (done + 1 < c.tick) {
      tick(10);
      ++done;
    }
    EXPECT_EQ(tick(c.traps), c.rate) << "tick " << c.tick;
    ++done;
  }
  int updates = a.statusUpdates;
  tick(0);
  EXPECT_EQ(a.statusUpdates, updates + 1);

  feed.queued.push_back({kFilteredSource, kEnterprise, "", "", "", 15, 9999, 6, 600, 600});
  std::size_t before = calls.size();
  std::int32_t total = context_.gTotalTraps;
  tick(0);
  EXPECT_EQ(calls.size(), before);
  EXPECT_EQ(context_.gTotalTraps, total + 1);
  EXPECT_EQ(logic.PrevMaxTicks(), 600);
}

// Rows named, unnamed, named: row 1 passed, row 2 looked up (started, running, collected),
// row 3 passed, then idle; a look-up that could not start is started again.
TEST_P(TrapPollerTest, TheResolverWalksTheRowsOneLookUpAtATime) {
  testing::ScriptedFeed feed;
  SystemsLogic logic = systems(feed);
  for (const char* address : {"10.0.0.1", "10.0.0.2", "10.0.0.3"}) {
    traps::TrapInfo trap;
    trap.SourceIP = address;
    trap.SourceName =
        std::string(address) == "10.0.0.2" ? address : std::string("named-") + address;
    logic.AddTrapToSystem(trap);
  }
  struct Step {
    std::int32_t answer;
    const char* name;  // written into the buffer with the answer
  };
  std::vector<Step> script = {{3, ""}, {4, ""}, {3, ""}, {1, ""}, {2, ""}, {3, "beta"}, {3, ""}};
  std::vector<std::string> seen;
  std::size_t next = 0;
  SystemNameResolver resolver(logic, loadedCaches(), [&](char* buffer) {
    seen.push_back(buffer);
    Step step = next < script.size() ? script[next++] : Step{3, ""};
    if (*step.name) std::strcpy(buffer, step.name);
    return step.answer;
  });
  struct Tick {
    std::vector<std::string> calls;
    std::int32_t row;
  } ticks[] = {
      {{}, 2},                // buffer made, row 1 is named
      {{"", "10.0.0.2"}, 2},  // nothing pending: row 2's look-up, not started (4)
      {{"", "10.0.0.2"}, 2},  // started again (1)
      {{""}, 2},              // running
      {{""}, 4},              // collected; row 3 is named
      {{""}, 4},              // idle
  };
  for (const Tick& t : ticks) {
    seen.clear();
    resolver.tick();
    EXPECT_EQ(seen, t.calls);
    EXPECT_EQ(resolver.ResolveRow(), t.row);
  }
  EXPECT_EQ(logic.rows()[1].row.name, "beta");
  EXPECT_EQ(loadedCaches().systems().back(), (traps::Devices{"beta", "10.0.0.2"}));
}

// The library's look-up through the network map: an unnamed system gets the map's name, one
// the map does not know keeps its address and is recorded under it.
TEST_P(TrapPollerTest, NamesComeFromTheNetworkMap) {
  std::ofstream(folder_ / "site.map") << "[names]\nagent-one = 192.0.2.21\n";
  cvd::testing::ScopedEnv map("CVD_NETWORK_MAP", (folder_ / "site.map").string());
  testing::ScriptedFeed feed;
  SystemsLogic logic = systems(feed);
  for (const char* address : {"192.0.2.21", "192.0.2.99"}) {
    traps::TrapInfo trap;
    trap.SourceIP = trap.SourceName = address;
    logic.AddTrapToSystem(trap);
  }
  SystemNameResolver resolver(logic, loadedCaches(), [](char* buffer) {
    return KxResolveSystemName(buffer, CVD_KXSINS_LIBRARY);
  });
  auto recorded = [this](const std::string& address) {
    for (const traps::Devices& system : loadedCaches().systems())
      if (system.DeviceAddress == address) return system.DeviceName;
    return std::string();
  };
  EXPECT_TRUE(cvd::testing::WaitUntil(
      [&] {
        resolver.tick();
        return !recorded("192.0.2.99").empty();
      },
      std::chrono::seconds(30)));
  EXPECT_EQ(logic.rows()[0].row.name, "agent-one");
  EXPECT_EQ(recorded("192.0.2.21"), "agent-one");
  EXPECT_EQ(logic.rows()[1].row.name, "192.0.2.99");
  EXPECT_EQ(recorded("192.0.2.99"), "192.0.2.99");
}

CVD_DB_TEST_ON_ALL_ENGINES(TrapPollerTest);

}  // namespace
}  // namespace cvd::console
