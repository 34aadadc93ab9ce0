// The trap-list windows without a screen, on a seeded database of each engine: one table of
// criteria through the live and history windows, the history range's inclusive bounds, the
// live window's limit (reload and live traps), acknowledging a run of rows with the selection
// moving on, and the per-system close that acknowledges below the live-feed boundary.
#include <gtest/gtest.h>

#include <optional>

#include "console/views/tests/trap_list_fixture.h"
#include "console/views/trap_list_logic.h"
#include "ui/doubles/scripted_prompt.h"

namespace cvd::console {
namespace {

using testing::kEnterprise;
using testing::kFilteredSource;
using testing::RecordingBusy;
using testing::StoredTrap;

constexpr const char* kOtherEnterprise = "1.3.6.1.4.1.311";

class TrapListLogicTest : public testing::TrapListDbTest {
 protected:
  TrapListLogic make(TrapListMode mode, std::int32_t loadStatus = kAllTrapsWindow,
                     const WindowCriteria& criteria = {}) {
    TrapListLogic logic(
        TrapListSeams{db(), loadedCaches(), context_, prompt_, busy_, log_,
                      [this] { return prevMaxTicks_; }, [this] { return startTimeTicks_; }},
        mode);
    logic.LoadStatus = loadStatus;
    logic.setCriteria(criteria);
    return logic;
  }
  // Opens the window as its Custom_Activate does: the first reset always reloads.
  void open(TrapListLogic& logic) {
    logic.Reset(context_.gMaxViewTraps);
    logic.setLoaded();
  }
  // The rows' sequence numbers, in list order.
  static std::vector<std::int32_t> Sequences(const TrapListLogic& logic) {
    std::vector<std::int32_t> sequences;
    for (const TrapRow& row : logic.rows()) sequences.push_back(row.SequenceNumber);
    return sequences;
  }
  traps::TrapInfo live(std::int32_t sequence, const std::string& source = "10.0.0.1") {
    traps::TrapInfo trap;
    trap.SourceIP = trap.SourceName = source;
    trap.EnterpriseOid = kEnterprise;
    trap.Generic = 6;
    trap.SpecificTrapID = 11;
    trap.SpecificTrapName = "live";
    trap.TrapTime = 1000 + sequence;
    trap.SequenceNumber = sequence;
    return trap;
  }

  ConsoleContext context_;
  ui::testing::ScriptedPrompt prompt_;
  RecordingBusy busy_;
  DebugLog log_{false};
  std::int32_t prevMaxTicks_ = 200;
  std::int32_t startTimeTicks_ = 0;
};

// Seven stored traps against every kind of criterion. Live windows see the unacknowledged,
// unfiltered traps below PrevMaxTicks (200); the history window [100, 200] sees every
// unfiltered one, acknowledged or not.
TEST_P(TrapListLogicTest, OneCriteriaTableThroughLiveAndHistoryWindows) {
  addSystem("alpha", "10.0.0.1");
  std::int32_t s[8] = {};
  s[1] = store(StoredTrap("10.0.0.1", 100).specific(15).description("ifDescr=eth0 link DOWN"));
  s[2] = store(StoredTrap("10.0.0.2", 110).specific(3).enterprise(kOtherEnterprise));
  s[3] = store(StoredTrap("host-A", 120).specific(0).generic(2));
  s[4] = store(StoredTrap("10.0.0.1", 130).specific(13).ack(1));
  s[5] = store(StoredTrap(kFilteredSource, 140).specific(14));
  s[6] = store(StoredTrap("host-a", 150).specific(12));
  s[7] = store(StoredTrap("10.0.0.2", 200).specific(11));

  auto only = [](std::int32_t generic, std::string enterprise) {
    WindowCriteria c;
    c.GenericMatch = generic;
    c.EnterpriseNameMatch = std::move(enterprise);
    return c;
  };
  WindowCriteria source, partial, otherSource, words, severity, category, linkDown;
  source.SourceStringMatch = "ALPHA";
  partial.SourceStringMatch = "alph";
  otherSource.SourceStringMatch = "10.0.0.2";
  words.VariablesContentMatch = "LINK down";
  severity.SeverityMatch = 5;
  category.CategoryMatch = "Severities";
  linkDown.GenericMatch = 2;
  struct Case {
    const char* name;
    std::int32_t loadStatus;
    std::string systemAddress;  // per-system windows
    WindowCriteria criteria;
    std::vector<int> live;
    std::optional<std::vector<int>> history;  // none: no history window of that kind
  } cases[] = {
      {"all traps", kAllTrapsWindow, "", {}, {1, 2, 3, 6}, std::vector<int>{1, 2, 3, 4, 6, 7}},
      {"per system, exact case", kPerSystemWindow, "host-A", {}, {3}, std::nullopt},
      {"source by name, any case", kUserDefinedWindow, "", source, {1}, std::vector<int>{1, 4}},
      {"the start of a name", kUserDefinedWindow, "", partial, {}, std::vector<int>{}},
      {"source by address", kUserDefinedWindow, "", otherSource, {2}, std::vector<int>{2, 7}},
      {"bindings text", kUserDefinedWindow, "", words, {1}, std::vector<int>{1}},
      {"enterprise without generic",
       kUserDefinedWindow,
       "",
       only(-1, kOtherEnterprise),
       {1, 2, 3, 6},
       std::vector<int>{2}},
      {"enterprise-specific enterprise",
       kUserDefinedWindow,
       "",
       only(6, kEnterprise),
       {1, 6},
       std::vector<int>{1, 4, 6, 7}},
      {"severity", kUserDefinedWindow, "", severity, {1}, std::vector<int>{1}},
      {"category", kUserDefinedWindow, "", category, {1, 6}, std::vector<int>{1, 4, 6, 7}},
      {"generic trap", kUserDefinedWindow, "", linkDown, {3}, std::vector<int>{3}},
  };
  for (const Case& c : cases) {
    auto expected = [&s](const std::vector<int>& which) {
      std::vector<std::int32_t> sequences;
      for (int i : which) sequences.push_back(s[i]);
      return sequences;
    };
    TrapListLogic window = make(TrapListMode::Live, c.loadStatus, c.criteria);
    window.SourceIP = c.systemAddress;
    open(window);
    EXPECT_EQ(Sequences(window), expected(c.live)) << c.name << " (live)";
    if (!c.history) continue;
    WindowCriteria ranged = c.criteria;
    ranged.lStartTicks = 100;
    ranged.lEndTicks = 200;
    TrapListLogic report = make(TrapListMode::History, 0, ranged);
    open(report);
    EXPECT_EQ(Sequences(report), expected(*c.history)) << c.name << " (history)";
  }
}

TEST_P(TrapListLogicTest, HistoryBoundsAreInclusive) {
  std::int32_t s110 = store(StoredTrap("10.0.0.1", 110));
  std::int32_t s120 = store(StoredTrap("10.0.0.1", 120).ack(1));
  std::int32_t s150 = store(StoredTrap("10.0.0.2", 150));
  std::int32_t s150b = store(StoredTrap("10.0.0.1", 150));
  store(StoredTrap("10.0.0.1", 151));
  store(StoredTrap("10.0.0.1", 109));
  struct Case {
    std::int32_t start, end;
    std::vector<std::int32_t> rows;
  } cases[] = {{110, 150, {s110, s120, s150, s150b}},
               {111, 149, {s120}},
               {150, 150, {s150, s150b}},
               {160, 170, {}}};
  for (const Case& c : cases) {
    WindowCriteria range;
    range.lStartTicks = c.start;
    range.lEndTicks = c.end;
    TrapListLogic report = make(TrapListMode::History, 0, range);
    open(report);
    EXPECT_EQ(Sequences(report), c.rows) << c.start << ".." << c.end;
    std::string selected = c.rows.empty() ? "Selected Trap: 0 " : "Selected Trap: 1 ";
    EXPECT_EQ(report.panels()[0], selected);
    EXPECT_EQ(report.panels()[1], "Total Traps In Window: " + std::to_string(c.rows.size()) + " ");
  }
}

// The newest gMaxViewTraps rows, oldest at the top; a live trap in a full window takes the
// place of the oldest row; a live trap that comes while the window loads is ignored.
TEST_P(TrapListLogicTest, AFullWindowDropsItsOldestRow) {
  context_.gMaxViewTraps = 3;
  std::vector<std::int32_t> s;
  for (int i = 0; i < 5; ++i) s.push_back(store(StoredTrap("10.0.0.1", 100 + i)));
  TrapListLogic window = make(TrapListMode::Live);
  window.PublicAddTraps(live(900));
  EXPECT_TRUE(window.rows().empty()) << "still loading";
  open(window);
  EXPECT_EQ(Sequences(window), (std::vector<std::int32_t>{s[2], s[3], s[4]}));
  window.PublicAddTraps(live(901));
  EXPECT_EQ(Sequences(window), (std::vector<std::int32_t>{s[3], s[4], 901}));
  window.PublicAddTraps(live(902, "10.0.0.7"));
  EXPECT_EQ(Sequences(window), (std::vector<std::int32_t>{s[4], 901, 902}));
  window.UpdateStatusBar();
  EXPECT_EQ(window.panels()[0], "Maximum Traps Shown: 3 ");
  EXPECT_EQ(window.panels()[2], "Total Traps In Window: 3 ");

  // A per-system window takes only its own address.
  TrapListLogic system = make(TrapListMode::Live, kPerSystemWindow);
  system.SourceIP = "10.0.0.7";
  open(system);
  system.PublicAddTraps(live(903));
  system.PublicAddTraps(live(904, "10.0.0.7"));
  EXPECT_EQ(Sequences(system), std::vector<std::int32_t>{904});
}

// The reload reads newest first in pages that end inside one second: with a limit of 300 over
// 700 traps of one second and filtered ones among them, the window holds the newest 300
// unfiltered traps, oldest at the top, each once.
TEST_P(TrapListLogicTest, TheReloadReadsPagesThatEndInsideOneSecond) {
  context_.gMaxViewTraps = 300;
  std::vector<std::int32_t> shown;
  {
    db::Transaction batch(db());
    for (int i = 0; i < 700; ++i) {
      const bool filtered = i % 7 == 3;
      std::int32_t sequence = store(StoredTrap(filtered ? kFilteredSource : "10.0.0.1", 150));
      if (!filtered) shown.push_back(sequence);
    }
    batch.commit();
  }
  shown.erase(shown.begin(), shown.end() - 300);
  TrapListLogic window = make(TrapListMode::Live);
  open(window);
  EXPECT_EQ(Sequences(window), shown);
}

// Rows 4 to 6 of 10 acknowledged: they go, Reset with 0 does not reload (a trap stored since
// stays out), and the row that followed the run is selected. A window that was full reloads.
TEST_P(TrapListLogicTest, AcknowledgingRowsFourToSixOfTen) {
  std::vector<std::int32_t> s;
  for (int i = 0; i < 10; ++i) s.push_back(store(StoredTrap("10.0.0.1", 100 + i)));
  TrapListLogic window = make(TrapListMode::Live);
  open(window);
  ASSERT_EQ(Sequences(window), s);
  window.clearSelection();
  window.setSelected(3, true);
  window.ShowSelectedTrap(4);  // the click on row 4
  window.setSelected(4, true);
  window.setSelected(5, true);
  window.ShowSelectedTrap(6);  // the shift-click on row 6
  store(StoredTrap("10.0.0.1", 150));
  for (int row = 3; row < 6; ++row) {
    db().execute("UPDATE EventTrap SET EventAck = 1 WHERE SequenceNumber = ?", {s[row]});
    window.AcknowledgeTrap(s[row]);
  }
  window.Reset(0);
  EXPECT_EQ(Sequences(window),
            (std::vector<std::int32_t>{s[0], s[1], s[2], s[6], s[7], s[8], s[9]}));
  EXPECT_EQ(window.selectedPosition(), 4);
  EXPECT_TRUE(window.rows()[3].selected);
  EXPECT_EQ(window.panels()[1], "Selected Trap: 4 ");
  EXPECT_EQ(window.panels()[2], "Total Traps In Window: 7 ");

  // The last row acknowledged with nothing after it: the selection goes to the new last row.
  window.clearSelection();
  window.setSelected(6, true);
  window.ShowSelectedTrap(7);
  window.AcknowledgeTrap(s[9]);
  window.Reset(0);
  EXPECT_EQ(window.selectedPosition(), 6);

  // Full before the acknowledgement: the reload brings in what waits in the table.
  context_.gMaxViewTraps = 6;
  open(window);
  ASSERT_EQ(window.rows().size(), 6u);
  std::int32_t oldest = window.rows()[0].SequenceNumber;
  db().execute("UPDATE EventTrap SET EventAck = 1 WHERE SequenceNumber = ?", {oldest});
  window.AcknowledgeTrap(oldest);
  window.Reset(0);
  EXPECT_EQ(window.rows().size(), 6u) << "reloaded";
}

TEST_P(TrapListLogicTest, ShowOnlyNewTrapsLoadsTrapsAfterTheStart) {
  std::int32_t before = store(StoredTrap("10.0.0.1", 50));
  std::int32_t after = store(StoredTrap("10.0.0.1", 120));
  context_.gViewOption = kViewOptionNewTrapsOnly;
  startTimeTicks_ = 100;
  TrapListLogic window = make(TrapListMode::Live);
  open(window);
  EXPECT_EQ(Sequences(window), std::vector<std::int32_t>{after});
  context_.gViewOption = kViewOptionRecentTraps;
  open(window);
  EXPECT_EQ(Sequences(window), (std::vector<std::int32_t>{before, after}));
}

// Yes acknowledges the system's traps below PrevMaxTicks only; No, an empty window and a
// closing console ask nothing more or nothing at all.
TEST_P(TrapListLogicTest, ClosingAPerSystemWindowAcknowledgesItsSystem) {
  store(StoredTrap("10.0.0.1", 100));
  store(StoredTrap("10.0.0.1", 200));  // at the boundary: stays
  store(StoredTrap("10.0.0.2", 100));
  auto unacknowledged = [this](const char* source) {
    return db()
        .queryOne("SELECT COUNT(*) FROM EventTrap WHERE EventAck = 0 AND Source = ?", {source})
        ->int64(0);
  };
  TrapListLogic window = make(TrapListMode::Live, kPerSystemWindow);
  window.SourceIP = "10.0.0.1";
  window.SystemName = "alpha";
  open(window);
  ui::Message question{"Kestrion", "Do you want to acknowledge all traps for 'alpha'?",
                       ui::Icon::Question, ui::Buttons::YesNo};
  prompt_.expect(question, ui::Answer::No);
  int resets = 0;
  window.closeRequest([&resets] { ++resets; });
  EXPECT_EQ(unacknowledged("10.0.0.1"), 2);

  context_.gMainUnloading = true;
  window.closeRequest([&resets] { ++resets; });  // asks nothing
  context_.gMainUnloading = false;

  prompt_.expect(question, ui::Answer::Yes);
  busy_.shown.clear();
  window.closeRequest([&resets] { ++resets; });
  prompt_.verify();
  EXPECT_EQ(unacknowledged("10.0.0.1"), 1);
  EXPECT_EQ(unacknowledged("10.0.0.2"), 1);
  EXPECT_EQ(resets, 1);
  EXPECT_EQ(busy_.shown, (std::vector<std::string>{"Acknowledging Trap(s)", "Closing Window"}));

  TrapListLogic empty = make(TrapListMode::Live, kPerSystemWindow);
  empty.SourceIP = "10.9.9.9";
  open(empty);
  empty.closeRequest([&resets] { ++resets; });  // no rows: no question
  EXPECT_EQ(resets, 1);
}

// A cancelled criteria dialog keeps the caption; no row: the detail shows the given
// information message instead of the dialog.
TEST_P(TrapListLogicTest, CancelledCriteriaAndADetailWithoutRows) {
  struct CancellingDialogs : TrapWindowDialogs {
    WindowCriteria askCriteria(bool, const WindowCriteria& criteria, std::string& name) override {
      name = "changed";
      WindowCriteria cancelled = criteria;
      cancelled.bCancel = true;
      return cancelled;
    }
    void showTrapDetail(int position) override { details.push_back(position); }
    std::vector<int> details;
  } dialogs;
  store(StoredTrap("10.0.0.1", 100));
  TrapListLogic window = make(TrapListMode::Live, kUserDefinedWindow);
  std::string caption = "All Traps ";
  EXPECT_FALSE(window.AskCriteria(dialogs, caption));
  EXPECT_EQ(caption, "All Traps ");
  prompt_.expect({"Kestrion", "There are no traps in the active window.", ui::Icon::Information});
  window.ShowTrapDetail(dialogs);
  EXPECT_TRUE(dialogs.details.empty());
  open(window);
  window.ShowTrapDetail(dialogs);
  EXPECT_EQ(dialogs.details, std::vector<int>{1});
  prompt_.verify();
}

CVD_DB_TEST_ON_ALL_ENGINES(TrapListLogicTest);

}  // namespace
}  // namespace cvd::console
