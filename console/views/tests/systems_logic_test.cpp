// The Systems window's model without a screen, on a seeded database of each engine: rows,
// icons and colours as traps arrive, the statistics texts, Reset's counts (filtered traps not
// counted, the view option), the boundary second shared by the table and the feed, and the
// close rule that hands gAckBeforeTime to the exit.
#include <gtest/gtest.h>

#include "console/common/kxsins_binding.h"
#include "console/views/systems_logic.h"
#include "console/views/tests/systems_fixture.h"
#include "console/views/view_options_logic.h"
#include "testsupport/wait_for.h"
#include "ui/doubles/scripted_prompt.h"

namespace cvd::console {
namespace {

using testing::kFilteredSource;
using testing::RecordingBusy;
using testing::ScriptedFeed;

// Rows as "name address counts(Critical..Clear) icon colour".
std::vector<std::string> Describe(const std::vector<SystemsListRow>& rows) {
  std::vector<std::string> lines;
  for (const SystemsListRow& r : rows) {
    std::string line = r.row.name + " " + r.row.address;
    for (std::int32_t count : r.row.counts) line += " " + std::to_string(count);
    char colour[8];
    std::snprintf(colour, sizeof colour, "%06X", r.colour);
    lines.push_back(line + " icon" + std::to_string(r.icon) + " " + colour);
  }
  return lines;
}

class SystemsLogicTest : public testing::SystemsDbTest {
 protected:
  SystemsLogic make(std::int32_t startTime = 1000) {
    return SystemsLogic(SystemsSeams{db(), loadedCaches(), context_, feed_, prompt_, busy_, log_,
                                     [this](std::int32_t count) {
                                       asked_.push_back(count);
                                       context_.gViewOption = answer_;
                                     },
                                     [this] { ++refreshes_; }},
                        startTime);
  }
  traps::TrapInfo trap(const std::string& source, int severity) {
    traps::TrapInfo t;
    t.SourceIP = source;
    t.SourceName = "name-" + source;
    t.TrapSeverity = severity;
    return t;
  }

  ConsoleContext context_;
  ScriptedFeed feed_;
  ui::testing::ScriptedPrompt prompt_;
  RecordingBusy busy_;
  DebugLog log_{false};
  std::vector<std::int32_t> asked_;
  std::int32_t answer_ = kViewOptionRecentTraps;
  int refreshes_ = 0;
};

TEST_P(SystemsLogicTest, IconsAndColoursOnlyRiseAsTrapsArrive) {
  SystemsLogic logic = make();
  struct Step {
    const char* source;
    int severity;
    std::string row;  // the row of that source afterwards
  } steps[] = {
      {"10.0.0.1", 1, "name-10.0.0.1 10.0.0.1 0 0 0 0 1 0 icon2 000000"},
      {"10.0.0.1", 4, "name-10.0.0.1 10.0.0.1 0 1 0 0 1 0 icon5 FD7404"},
      {"10.0.0.1", 1, "name-10.0.0.1 10.0.0.1 0 1 0 0 2 0 icon5 FD7404"},
      {"10.0.0.1", 0, "name-10.0.0.1 10.0.0.1 0 1 0 0 2 1 icon5 FD7404"},
      {"10.0.0.1", 3, "name-10.0.0.1 10.0.0.1 0 1 1 0 2 1 icon5 FD7404"},
      {"10.0.0.1", 5, "name-10.0.0.1 10.0.0.1 1 1 1 0 2 1 icon6 FF0000"},
      {"10.0.0.2", 7, "name-10.0.0.2 10.0.0.2 0 0 0 0 0 0 icon1 000000"},
      {"10.0.0.2", 3, "name-10.0.0.2 10.0.0.2 0 0 1 0 0 0 icon4 0000FF"},
      {"10.0.0.2", 2, "name-10.0.0.2 10.0.0.2 0 0 1 1 0 0 icon4 0000FF"},
  };
  for (const Step& step : steps) {
    logic.AddTrapToSystem(trap(step.source, step.severity));
    auto rows = Describe(logic.rows());
    bool found = false;
    for (const auto& row : rows)
      found |=
          row.find(std::string(" ") + step.source + " ") != std::string::npos && row == step.row;
    EXPECT_TRUE(found) << step.source << " " << step.severity << ": "
                       << ::testing::PrintToString(rows);
  }
  // A trap counts on the first row of its address only; the name does not matter.
  traps::TrapInfo sameName = trap("10.0.0.3", 2);
  sameName.SourceName = "name-10.0.0.1";
  logic.AddTrapToSystem(sameName);
  EXPECT_EQ(logic.rows().size(), 3u);

  // Counts lowered from outside: the icon follows the highest count left; no count keeps it.
  auto rows = logic.systemRows();
  rows[0].counts = {0, 2, 0, 0, 0, 0};
  rows[1].counts = {};
  logic.setSystemRows(rows);
  logic.UpdateColors();
  EXPECT_EQ(Describe(logic.rows())[0], "name-10.0.0.1 10.0.0.1 0 2 0 0 0 0 icon5 FD7404");
  EXPECT_EQ(Describe(logic.rows())[1], "name-10.0.0.2 10.0.0.2 0 0 0 0 0 0 icon4 0000FF");
  logic.ClearSystemCounts();
  EXPECT_EQ(Describe(logic.rows())[0], "name-10.0.0.1 10.0.0.1 0 0 0 0 0 0 icon1 000000");
}

// Reset counts the unacknowledged, unfiltered stored traps below the newest second on the rows
// of the monitored systems (and new rows for other sources), then starts the feed there.
TEST_P(SystemsLogicTest, ResetCountsTheStoredTraps) {
  addSystem("alpha", "10.0.0.1");
  addSystem("beta", "10.0.0.2");
  addTrap("10.0.0.1", 5, 100);
  addTrap("10.0.0.1", 2, 101);
  addTrap("10.0.0.2", 3, 102);
  addTrap("10.0.0.2", 3, 103);
  addTrap("10.0.0.2", 4, 104, 1);  // acknowledged
  addTrap("10.0.0.3", 1, 105);
  addTrap(kFilteredSource, 5, 106);
  addTrap("10.0.0.1", 5, 200);  // the newest second: left to the feed
  SystemsLogic logic = make();
  logic.FillFromSystemList();
  logic.Reset();

  EXPECT_EQ(logic.PrevMaxTicks(), 200);
  EXPECT_EQ(Describe(logic.rows()),
            (std::vector<std::string>{"alpha 10.0.0.1 1 0 0 1 0 0 icon6 FF0000",
                                      "beta 10.0.0.2 0 0 2 0 0 0 icon4 0000FF",
                                      "10.0.0.3 10.0.0.3 0 0 0 0 1 0 icon2 000000"}));
  EXPECT_EQ(context_.gTotalTraps, 6) << "filtered traps count in the total";
  EXPECT_EQ(
      logic.panels(),
      (StatusPanels{"Systems With: ", "Critical Traps: 1 ", "Warning Traps: 0 ", "Major Traps: 1 ",
                    "", "Total Systems: 3 ", "Total Traps: 6 ", "Trap Rate: 0 Trap(s) / Minute "}));
  EXPECT_EQ(feed_.calls, std::vector<std::string>{"start 200"});
  EXPECT_TRUE(asked_.empty());
  EXPECT_EQ(busy_.shown, std::vector<std::string>{"(free)"});

  // A second reset recounts (the total stays), stops the feed and starts it again.
  logic.Reset();
  EXPECT_EQ(Describe(logic.rows())[0], "alpha 10.0.0.1 1 0 0 1 0 0 icon6 FF0000");
  EXPECT_EQ(context_.gTotalTraps, 6);
  EXPECT_EQ(feed_.calls, (std::vector<std::string>{"start 200", "stop", "start 200"}));
}

// The recount reads in pages: 200 filtered traps first, then 700 of one system in a single
// second, with a limit of 300 (pages end inside that second). The 300 oldest unfiltered traps
// are counted, each once: the severities cycle, so a row read twice or skipped shows.
TEST_P(SystemsLogicTest, TheRecountReadsPagesThatEndInsideOneSecond) {
  context_.gMaxViewTraps = 300;
  db::Transaction batch(db());
  for (int i = 0; i < 200; ++i) addTrap(kFilteredSource, 5, 100);
  for (int i = 0; i < 700; ++i) addTrap("10.0.0.1", i % 6, 101);
  addTrap("10.0.0.2", 5, 300);  // the newest second: left to the feed
  batch.commit();
  SystemsLogic logic = make();
  logic.Reset();
  ASSERT_EQ(asked_, std::vector<std::int32_t>{901});
  EXPECT_EQ(Describe(logic.rows()),
            std::vector<std::string>{"10.0.0.1 10.0.0.1 50 50 50 50 50 50 icon6 FF0000"});
  EXPECT_EQ(context_.gTotalTraps, 500) << "the filtered traps read on the way count too";
}

// A trap stored in the boundary second comes through the feed, never from the table: it is
// counted once across ticks and a second Reset, whose restarted feed hands it over again.
TEST_P(SystemsLogicTest, TheBoundarySecondIsCountedOnce) {
  addTrap("10.0.0.1", 4, 100);
  addTrap("10.0.0.1", 5, 200);
  SystemsLogic logic = make();
  logic.Reset();
  auto critical = [&] { return logic.rows().empty() ? -1 : logic.rows()[0].row.counts[0]; };
  EXPECT_EQ(critical(), 0);
  FeedEvent boundary{"10.0.0.1", testing::kEnterprise, "x", "", "", 15, 2, 6, 200, 200};
  feed_.queued.push_back(boundary);
  logic.CheckTraps();
  EXPECT_EQ(critical(), 1);
  logic.CheckTraps();
  EXPECT_EQ(critical(), 1);
  EXPECT_EQ(logic.PrevMaxTicks(), 200);

  logic.Reset();  // counts below 200 from the table; the feed starts again at 200
  EXPECT_EQ(critical(), 0);
  feed_.queued.push_back(boundary);
  logic.CheckTraps();
  EXPECT_EQ(critical(), 1);
  EXPECT_EQ(logic.rows()[0].row.counts[1], 1);
  EXPECT_EQ(context_.gTotalTraps, 3);
}

TEST_P(SystemsLogicTest, TrapRateAndFilteredLiveTraps) {
  SystemsLogic logic = make();
  logic.Reset();
  for (int i = 0; i < 3; ++i)
    feed_.queued.push_back({"10.0.0.5", testing::kEnterprise, "", "", "", 13, i, 6, 300, 300});
  feed_.queued.push_back({kFilteredSource, testing::kEnterprise, "", "", "", 15, 9, 6, 300, 300});
  logic.CheckTraps();  // 2 ticks in the period, 4 traps: 20 * 4 / 2 = 40
  EXPECT_EQ(logic.panels()[7], "Trap Rate: 40 Trap(s) / Minute ");
  EXPECT_EQ(logic.panels()[6], "Total Traps: 4 ");
  EXPECT_EQ(Describe(logic.rows()),
            std::vector<std::string>{"10.0.0.5 10.0.0.5 0 0 3 0 0 0 icon4 0000FF"});
  // 20 * 4 / 3 = 26.67 rounds to 27; the period restarts after 30 ticks.
  logic.CheckTraps();
  EXPECT_EQ(logic.panels()[7], "Trap Rate: 27 Trap(s) / Minute ");
  for (int tick = 0; tick < 29; ++tick) logic.CheckTraps();
  EXPECT_EQ(logic.panels()[7], "Trap Rate: 0 Trap(s) / Minute ");
}

// More unacknowledged traps than a window shows: the first reset asks once; "Show Only New
// Traps" counts only traps newer than the console's start, "Load Recent Traps" the first
// rows up to the limit.
TEST_P(SystemsLogicTest, ViewOptionAtTheFirstResetOnly) {
  for (int i = 0; i < 4; ++i) addTrap("10.0.0.1", 1, 900 + i);  // before the start
  for (int i = 0; i < 2; ++i) addTrap("10.0.0.1", 1, 1100 + i);
  addTrap("10.0.0.1", 1, 2000);
  context_.gMaxViewTraps = 3;
  struct Case {
    std::int32_t answer;
    std::int32_t counted;
  } cases[] = {{kViewOptionNewTrapsOnly, 2}, {kViewOptionRecentTraps, 3}};
  for (const Case& c : cases) {
    context_.gViewOption = kViewOptionNotChosen;
    asked_.clear();
    answer_ = c.answer;
    SystemsLogic logic = make(1000);
    logic.Reset();
    EXPECT_EQ(asked_, std::vector<std::int32_t>{7});
    EXPECT_EQ(logic.rows().at(0).row.counts[4], c.counted);
    logic.Reset();
    EXPECT_EQ(asked_.size(), 1u) << "asked again";
  }
  EXPECT_EQ(ViewOptionsMessage(1500),
            "There are 1500 unacknowledged traps. Loading all may cause delay.\rPlease select a "
            "view option.");
  EXPECT_EQ(RecentTrapsCaption(1000),
            "Load Recent Traps (upto maximum traps view limit, currently: 1000)");
}

TEST_P(SystemsLogicTest, AFeedThatDoesNotStartIsReportedAndTheCloseRule) {
  addTrap("10.0.0.1", 3, 500);
  feed_.startAnswer = 2007;
  SystemsLogic logic = make();
  prompt_.expect({"Kestrion", kFeedFailedText, ui::Icon::Critical});
  logic.Reset();
  prompt_.verify();

  EXPECT_FALSE(logic.queryUnload(true)) << "the user's close only minimises";
  EXPECT_EQ(context_.gAckBeforeTime, 0);
  EXPECT_TRUE(logic.queryUnload(false));
  EXPECT_EQ(context_.gAckBeforeTime, 500);
}

// The same with the feed of libKxsIns.so over this test's data source: a trap stored in the
// boundary second after the feed's first poll is still delivered, and every trap is counted
// once across ticks and a second Reset.
TEST_P(SystemsLogicTest, TheRealFeedCountsEachTrapOnce) {
  addTrap("10.0.0.1", 4, 100);
  addTrap("10.0.0.1", 5, 200);
  KxsInsEventFeed feed(CVD_KXSINS_LIBRARY);
  SystemsLogic logic(SystemsSeams{db(), loadedCaches(), context_, feed, prompt_, busy_, log_,
                                  [](std::int32_t) {}, [] {}},
                     1000);
  auto counts = [&] {
    return logic.rows().empty() ? std::array<std::int32_t, 6>{} : logic.rows()[0].row.counts;
  };
  auto tickUntil = [&](std::array<std::int32_t, 6> expected) {
    return cvd::testing::WaitUntil(
        [&] {
          logic.CheckTraps();
          return counts() == expected;
        },
        std::chrono::seconds(30));
  };
  logic.Reset();
  EXPECT_EQ(counts(), (std::array<std::int32_t, 6>{0, 1, 0, 0, 0, 0}));
  EXPECT_TRUE(tickUntil({1, 1, 0, 0, 0, 0}));
  addTrap("10.0.0.1", 5, 200);  // the same second, after the feed has polled it
  EXPECT_TRUE(tickUntil({2, 1, 0, 0, 0, 0}));
  // The bound stays at the second the feed may still add to; what it delivered of that second
  // is read all the same.
  const std::int32_t newest = db().queryOne("SELECT MAX(SequenceNumber) FROM EventTrap")->int32(0);
  EXPECT_EQ(logic.PrevMaxTicks(), 200);
  EXPECT_EQ(logic.PrevMaxSequence(), newest);

  logic.Reset();
  EXPECT_EQ(logic.PrevMaxSequence(), 0) << "the feed starts that second again";
  EXPECT_EQ(counts(), (std::array<std::int32_t, 6>{0, 1, 0, 0, 0, 0}));
  EXPECT_TRUE(tickUntil({2, 1, 0, 0, 0, 0}));
  EXPECT_TRUE(logic.queryUnload(false));
  EXPECT_EQ(context_.gAckBeforeTime, 200);
  EXPECT_EQ(context_.gAckThroughSequence, newest);
  EXPECT_EQ(context_.gTotalTraps, 5) << "1 from the first reset's table, 2 + 2 from the feed";
  EXPECT_EQ(feed.StopRecvEvents(), kFeedStopped);
}

CVD_DB_TEST_ON_ALL_ENGINES(SystemsLogicTest);

}  // namespace
}  // namespace cvd::console
