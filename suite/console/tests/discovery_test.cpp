// Discovery on the office network map: the domain list, and a background addition of every
// domain advanced by its timer, one library thread after the other.
#include <gtest/gtest.h>

#include "suite/console/main_logic.h"
#include "suite/console/tests/console_fixture.h"
#include "testsupport/wait_for.h"

namespace cvd::suite {
namespace {

using namespace std::chrono_literals;

// Drives network discovery through MainLogic on the seeded inventory, with the office map standing
// for the network, and checks the stored rows, the boxes shown and the status bar texts. The
// background addition is advanced by hand: a tick starts a thread, the test waits for it to end,
// and the next tick notices that. The TEST_P cases share the fixture's database, library binding
// and prompt, so they clear the prompt's record where they count boxes again. The plain TEST cases
// check column widths, subnet entry and a failed thread start without a database.
class DiscoveryTest : public testing::ConsoleDatabaseTest {};

TEST_P(DiscoveryTest, AllDomainsAreAddedInTurnAndEndWithOneMessage) {
  const std::vector<std::string> domains = {"---All---", "EMPTY", "LAB", "SALES"};
  MainLogic logic(db(), util, prompt, false);
  // Index 0 is the "---All---" entry, so the addition covers the three names after it and not that
  // entry itself.
  logic.beginDomainAddition(domains, 0, kSystemTypes[0].mask);
  EXPECT_TRUE(logic.backgroundAdditionActive());
  int ticks = 0, started = 0;
  bool working = true;
  // The bound of 20 ticks ends the loop if the addition never finishes; the expected run takes 7.
  while (working && ticks < 20) {
    // A tick that starts a thread is told apart by comparing the thread pointer from before and
    // after it.
    const CvdThread* before = logic.domainAddition().thread();
    working = logic.tickAddDomains();
    ++ticks;
    const CvdThread* running = logic.domainAddition().thread();
    if (running && running != before) {
      ++started;
      // The window stays free meanwhile: the timer only looks at the thread.
      EXPECT_TRUE(prompt.shown.empty());
      // Waiting for the exit code makes the tick count predictable: the next tick is sure to find
      // this thread ended. Without the wait, extra ticks would pass while it still runs.
      ASSERT_TRUE(
          cvd::testing::WaitUntil([&] { return running->exitCode() != win32::kStillActive; }, 60s));
    }
  }
  EXPECT_FALSE(working);
  EXPECT_EQ(started, 3);
  // Per domain: a tick that starts it and one that finds it ended; then the completion.
  EXPECT_EQ(ticks, 7);
  EXPECT_FALSE(logic.backgroundAdditionActive());
  ASSERT_EQ(prompt.shown.size(), 1u);
  EXPECT_EQ(prompt.shown[0].text,
            "Background processing and addition of Computers is complete.\rYou may want to "
            "refresh your view and check the results.");
  EXPECT_EQ(prompt.shown[0].icon, ui::Icon::Information);

  // EMPTY gets its group too, although the search finds no computer for it.
  EXPECT_EQ(rows("SELECT Group_Name, Auto FROM System_Group_Master WHERE Auto = 1"),
            (std::set<std::string>{"EMPTY|1", "LAB|1", "SALES|1"}));
  EXPECT_EQ(rows("SELECT System_Name, Group_Name FROM System_Group WHERE Group_Name IN ('EMPTY', "
                 "'LAB', 'SALES')"),
            (std::set<std::string>{"HOST1|SALES", "FILES|SALES"}));
  // The tree shows the new domains after the reload the user asks for.
  logic.fullReload();
  EXPECT_EQ(logic.treeNodes().size(), 5u);
  // The 7 seeded computers plus HOST1 and FILES, which the addition of SALES stored.
  EXPECT_EQ(logic.rows().size(), 9u);

  // The list the domain dialog offers: every domain of the network, sorted, after "---All---".
  EXPECT_EQ(DomainChoices(util), domains);

  // With no addition under way the timer has nothing to do.
  EXPECT_FALSE(logic.tickAddDomains());
  // The idle tick must not show the completion message a second time.
  EXPECT_EQ(prompt.shown.size(), 1u);
}

TEST_P(DiscoveryTest, OneComputerIsStoredOnlyWhenTheSearchFindsIt) {
  MainLogic logic(db(), util, prompt, false);
  struct Case {
    std::optional<std::string> typed;
    std::string stored;  // the row the search leaves, empty for none
    std::string message;
  };
  // The cases run in order on one database, so FILES stays stored for the later ones. That is why
  // the table is read again at the start of each pass.
  const Case cases[] = {
      {"files", "FILES|192.0.2.20", "Search was successful."},
      {"NOSUCH", "",
       "Computer not found.\rThis could be due to network problems or the Computer is not "
       "running Windows."},
      {std::nullopt, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed.value_or("(cancelled)"));
    const auto before = rows("SELECT System_Name, IP_Address FROM System_Table");
    prompt.shown.clear();
    prompt.asked.clear();
    prompt.answers = {c.typed};
    logic.findComputer();
    ASSERT_EQ(prompt.asked.size(), 1u);
    EXPECT_EQ(prompt.asked[0].prompt, "Enter Computer name or IP address:");
    auto after = rows("SELECT System_Name, IP_Address FROM System_Table");
    // Comparing the whole table with the old rows plus the one found also shows that a failed or
    // cancelled search changes nothing.
    auto expected = before;
    if (!c.stored.empty()) expected.insert(c.stored);
    EXPECT_EQ(after, expected);
    if (c.message.empty()) {
      EXPECT_TRUE(prompt.shown.empty());
    } else {
      ASSERT_EQ(prompt.shown.size(), 1u);
      EXPECT_EQ(prompt.shown[0].text, c.message);
    }
    EXPECT_EQ(logic.currentGroup(), "Computers");
    EXPECT_EQ(logic.rows().size(), after.size());
    if (!c.stored.empty()) {
      // The row is used as an index on the next line, so a negative one has to stop the test here.
      ASSERT_GE(logic.selectedRow(), 0);
      EXPECT_EQ(logic.rows()[logic.selectedRow()].system, "FILES");
    }
  }
}

// What the status bar shows while each operation of the main window works and after it:
// ShowBusy's text with "..." for the count and the hourglass, then ShowFree's.
TEST_P(DiscoveryTest, TheStatusBarTellsEachStepWhileItRuns) {
  MainLogic logic(db(), util, prompt, false);
  std::vector<std::string> shown;
  // Each display call becomes one string, for example "busy Reading... | ...", so order, hourglass
  // and both texts are compared at once.
  logic.setDisplay([&](const StatusTexts& status, bool busy) {
    shown.push_back((busy ? "busy " : "free ") + status.activity + " | " + status.count);
  });
  // Runs one operation and returns a copy of the texts it alone caused. Being a copy, an earlier
  // result survives the clearing done by the next call.
  auto steps = [&](const std::function<void()>& operation) {
    shown.clear();
    operation();
    logic.releaseThreads([] {});
    return shown;
  };
  // Every computer stored now, as the list counts them.
  auto all = [&] {
    return std::to_string(rows("SELECT System_Name FROM System_Table").size()) + " Systems";
  };
  auto first = steps([&] { logic.firstActivation(); });
  ASSERT_EQ(first.size(), 4u);
  // The last text is compared without its count, which depends on how many computers the gathering
  // left. The size check above keeps back() off an empty vector.
  first.back() = first.back().substr(0, first.back().find(" | "));
  EXPECT_EQ(first,
            (std::vector<std::string>{
                "busy Gathering Network Information... (Network problems may cause delay.) | ...",
                "free Loading... | 0 Systems", "busy Reading... | ...",
                "free Displaying Windows Systems"}));
  EXPECT_EQ(logic.listTitle(), " All computers");
  EXPECT_EQ(steps([&] { logic.clickNode(1); }),
            (std::vector<std::string>{"busy Reading... | ...",
                                      "free Displaying Windows Systems | 2 Systems"}));
  // The group's title has no blank in front, unlike " All computers".
  EXPECT_EQ(logic.listTitle(), "Mail servers - mine");
  // Expanding or collapsing the root shows every computer again, once.
  const auto expanded = steps([&] { logic.expandRoot(); });
  EXPECT_EQ(expanded, (std::vector<std::string>{"busy Reading... | ...",
                                                "free Displaying Windows Systems | " + all()}));
  EXPECT_EQ(steps([&] { logic.expandRoot(); }), std::vector<std::string>{});
  // Returns to the group, so that the refresh below starts from its 2 members; the texts of this
  // click are dropped by the next steps() call.
  logic.clickNode(1);
  EXPECT_EQ(steps([&] { logic.refresh(); }),
            (std::vector<std::string>{"busy Refreshing... | ...", "free Reloading... | 2 Systems",
                                      "busy Reading... | ...",
                                      "free Displaying Windows Systems | 2 Systems"}));
  EXPECT_EQ(steps([&] { logic.reloadEditedGroup("Mail servers"); }),
            (std::vector<std::string>{"busy Please Wait... | ...", "free Reloading... | 2 Systems",
                                      "busy Reading... | ...",
                                      "free Displaying Windows Systems | 2 Systems"}));
  EXPECT_EQ(logic.listTitle(), "Mail servers - mine");
  prompt.answers = {std::string("files")};
  // Run before the expected texts are built, because all() must count the table as the search left
  // it and the order of evaluation of arguments is not fixed.
  const auto found = steps([&] { logic.findComputer(); });
  EXPECT_EQ(found, (std::vector<std::string>{
                       "free Find Computer | 2 Systems", "busy Searching... | 2 Systems",
                       "free Displaying Windows Systems | 2 Systems", "busy Reading... | ...",
                       "free Displaying Windows Systems | " + all()}));
}

TEST(ListColumnsTest, AFifthAThirdAFifthAndTheRest) {
  // 10000 / 5 = 2000 and 10000 / 3 = 3333; the last column takes the remaining 2667 less 60, which
  // is 2607.
  EXPECT_EQ(ListColumnWidths(10000), (std::array<int, 4>{2000, 3333, 2000, 2607}));
  EXPECT_EQ(ListColumnWidths(7501), (std::array<int, 4>{1500, 2500, 1500, 1941}));
  // 900 is the narrowest width split this way: 180, 300, 180, then 240 - 60 = 180.
  EXPECT_EQ(ListColumnWidths(900), (std::array<int, 4>{180, 300, 180, 180}));
  // Below 900 the four columns are equal: 899 / 4 = 224, rounded down.
  EXPECT_EQ(ListColumnWidths(899), (std::array<int, 4>{224, 224, 224, 224}));
}

TEST(SubnetEntryTest, OkIsOfferedOnlyForThreeOctetsAboveZero) {
  struct Case {
    std::array<std::string, 3> octets;
    bool complete;
  };
  // An inner 0 is refused here, unlike on the group wizard's subnet page. "300" is refused as it
  // stands, though LeftOctet would turn it into "255".
  const Case cases[] = {
      {{"192", "168", "10"}, true}, {{"10", "0", "5"}, false},  {{"10", "1", ""}, false},
      {{"000", "1", "1"}, false},   {{"300", "1", "1"}, false}, {{"255", "255", "255"}, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(SubnetComplete(c.octets), c.complete) << SubnetText(c.octets);
  EXPECT_EQ(LeftOctet(""), "000");
  EXPECT_EQ(LeftOctet("300"), "255");
  EXPECT_EQ(LeftOctet("42"), "42");
  EXPECT_EQ(SubnetText({"192", "168", "10"}), "192.168.10");
}

TEST(BackgroundAdditionTest, AThreadThatCannotBeStartedEndsTheAdditionWithAnError) {
  BackgroundAddition addition;
  std::vector<int> asked;
  // The starter hands back an empty ThreadPtr, which the addition takes as a thread that could not
  // be started.
  addition.begin(3, true, [&](int index) {
    asked.push_back(index);
    return ThreadPtr();
  });
  EXPECT_EQ(addition.tick(), BackgroundAddition::Tick::Failed);
  EXPECT_FALSE(addition.active());
  // Only index 0 was asked for: the first failure ends the addition, and indexes 1 and 2 are not
  // tried.
  EXPECT_EQ(asked, std::vector<int>{0});
  EXPECT_EQ(addition.tick(), BackgroundAddition::Tick::Idle);
  EXPECT_EQ(BackgroundEndMessage(BackgroundAddition::Tick::Failed),
            (ui::Message{"Corvida Management Console",
                         "Background processing and addition of Computers has terminated on "
                         "encountering an error.\rPlease try adding in the foreground for a "
                         "description of the error.",
                         ui::Icon::Critical}));
}

// Runs the TEST_P cases on the database engines; the plain TEST cases above run once.
CVD_DB_TEST_ON_ALL_ENGINES(DiscoveryTest);

}  // namespace
}  // namespace cvd::suite
