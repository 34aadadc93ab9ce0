// The criteria dialogs and their trap-criteria panel as a user works them: tables of actions
// against the public members that OK leaves, the read-only view, the report's time range under
// a set time-zone bias, and the panel's variants for the other dialogs that carry it.
#include <gtest/gtest.h>

#include <functional>

#include "console/views/criteria_logic.h"
#include "console/views/tests/criteria_fixture.h"

namespace cvd::console {
namespace {

using std::chrono::seconds;
using std::chrono::system_clock;

// Counts how deeply busy sections are nested. A depth of 0 after an action means that every
// BeginBusy was matched by an EndBusy.
class CountingBusy : public BusyButtons {
 public:
  void BeginBusy() override { ++depth; }
  void EndBusy() override { --depth; }
  int depth = 0;
};

// 2026-12-14 18:33:02 UTC.
const system_clock::time_point kNow{seconds(1797273182)};
constexpr std::int32_t kIndiaBias = -19800;  // five and a half hours east of UTC

class CriteriaLogicTest : public testing::CriteriaDbTest {
 protected:
  // Builds a fresh logic in place of the previous one, so a reference from an earlier call dangles
  // afterwards. Activate() is left to the test, which can then set the criteria first.
  CriteriaLogic& open(CriteriaForm form = CriteriaForm::NewWindow,
                      std::int32_t status = kLoadStatusNew, std::int32_t bias = 0) {
    logic_ = std::make_unique<CriteriaLogic>(form, db(), bias, busy_);
    logic_->criteria.LoadStatus = status;
    logic_->txtWindowName = "Traps";
    return *logic_;
  }
  // Declared before logic_ and so destroyed after it, which keeps it alive for as long as the
  // logic that was given it.
  CountingBusy busy_;
  std::unique_ptr<CriteriaLogic> logic_;
};

// Starts from default criteria with the cancel flag cleared, as OK leaves them, so that a case
// names only the members its actions should change.
WindowCriteria Expected(std::function<void(WindowCriteria&)> change) {
  WindowCriteria c;
  c.bCancel = false;
  change(c);
  return c;
}

// Each case takes a new logic through the same steps: activate, act, OK. The whole criteria object
// is compared, so a member that an action should have left alone is checked too.
TEST_P(CriteriaLogicTest, ActionsGiveTheMembersAndTheName) {
  using Actions = std::function<void(CriteriaLogic&)>;
  struct Case {
    const char* what;
    Actions actions;
    std::string name;
    WindowCriteria expected;
  };
  const auto p = [](CriteriaLogic& l) -> TrapSelectionLogic& { return l.panel(); };
  const Case cases[] = {
      {"OK at once", [](CriteriaLogic&) {}, "Traps (No Custom Selection)", Expected([](auto&) {})},
      {"a category", [](CriteriaLogic& l) { l.chooseCategory(1); }, "Traps (Routers)",
       Expected([](auto& c) { c.CategoryMatch = "Routers"; })},
      {"a typed category nobody has", [](CriteriaLogic& l) { l.typeCategory("Nope"); },
       "Traps (Nope)", Expected([](auto& c) { c.CategoryMatch = "Nope"; })},
      {"custom, linkDown",
       [](CriteriaLogic& l) {
         l.chooseCustomView();
         // An item position, not a code: with "-All-" at 0, item 3 stands for generic trap 2.
         l.panel().chooseGeneric(3);
       },
       "Traps (Custom View)", Expected([](auto& c) { c.GenericMatch = 2; })},
      {"custom, an enterprise's trap",
       [&](CriteriaLogic& l) {
         l.chooseCustomView();
         // Item 7 is enterpriseSpecific, code 6. It comes first because the enterprise can be
         // chosen only under it, and the trap only from that enterprise's list.
         p(l).chooseGeneric(7);
         p(l).chooseEnterpriseNamed("acme");
         p(l).chooseTrapNamed("acmeLinkFail");
       },
       "Traps (Custom View)", Expected([](auto& c) {
         c.GenericMatch = 6;
         c.EnterpriseNameMatch = "acme";
         c.SpecificTrapNameMatch = "acmeLinkFail";
       })},
      {"custom, enterprise chosen but no row clicked",
       [&](CriteriaLogic& l) {
         l.chooseCustomView();
         p(l).chooseGeneric(7);
         // Choosing an enterprise leaves its trap list on "-All-", so no trap name reaches the
         // criteria.
         p(l).chooseEnterpriseNamed("Cisco");
       },
       "Traps (Custom View)", Expected([](auto& c) {
         c.GenericMatch = 6;
         c.EnterpriseNameMatch = "Cisco";
       })},
      {"custom, a trap, then another generic trap",
       [&](CriteriaLogic& l) {
         l.chooseCustomView();
         p(l).chooseGeneric(7);
         p(l).chooseEnterpriseNamed("acme");
         p(l).chooseTrapNamed("AcmeBoot");
         // Leaving enterpriseSpecific drops both the enterprise and the trap chosen under it; only
         // generic code 3 remains.
         p(l).chooseGeneric(4);
       },
       "Traps (Custom View)", Expected([](auto& c) { c.GenericMatch = 3; })},
      {"custom, source \"-All-\", severity, keyword with an apostrophe",
       [&](CriteriaLogic& l) {
         l.chooseCustomView();
         // The text "-All-" means no restriction on the source, so it is not stored as a string to
         // match.
         p(l).typeSource("-All-");
         p(l).chooseSeverity(4);
         p(l).typeVarBinds("it's down");
       },
       "Traps (Custom View)", Expected([](auto& c) {
         c.SeverityMatch = 3;
         c.VariablesContentMatch = "it's down";
       })},
      {"custom, a source, then back to the category view",
       [&](CriteriaLogic& l) {
         l.chooseCustomView();
         p(l).typeSource("o'hare-gw");
         p(l).chooseSeverity(6);
         p(l).chooseGeneric(1);
         // What was entered in the panel does not count once the category view is back. As no
         // category was chosen there either, the result equals that of OK at once.
         l.chooseCategoryView();
       },
       "Traps (No Custom Selection)", Expected([](auto&) {})},
      {"custom, a source name",
       [&](CriteriaLogic& l) {
         l.chooseCustomView();
         p(l).typeSource("o'hare-gw");
       },
       "Traps (Custom View)", Expected([](auto& c) { c.SourceStringMatch = "o'hare-gw"; })},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CriteriaLogic& logic = open();
    // Activation fills the category and enterprise lists, so it has to precede the actions that
    // choose from them.
    logic.Activate(kNow);
    c.actions(logic);
    logic.Ok();
    EXPECT_EQ(logic.txtWindowName, c.name);
    EXPECT_EQ(logic.criteria, c.expected);
    EXPECT_EQ(busy_.depth, 0);
  }
}

TEST_P(CriteriaLogicTest, ActivationListsAndPositions) {
  CriteriaLogic& logic = open();
  ASSERT_TRUE(logic.criteria.bCancel);
  logic.Activate(kNow);
  // A reference into the logic, so the checks further down see the panel's state after each later
  // action.
  const TrapSelectionLogic& panel = logic.panel();
  // Only categories with a trap group, in the order they were written.
  EXPECT_EQ(logic.categories(), (std::vector<std::string>{"-All-", "Routers", "Alarms"}));
  EXPECT_EQ(logic.categoryText(), "-All-");
  EXPECT_TRUE(logic.categoryView());
  // Sorted without regard to case: a plain byte comparison would put Cisco before acme.
  EXPECT_EQ(panel.enterprises(), (std::vector<std::string>{"-All-", "acme", "banana", "Cisco"}));
  EXPECT_EQ(panel.enterpriseText(), "-All-");
  ASSERT_EQ(panel.trapRows().size(), 1u);
  // The only row is "-All-"; it is current without being highlighted, as nobody has clicked it.
  EXPECT_EQ(panel.currentTrap(), 0);
  EXPECT_FALSE(panel.trapHighlighted());
  EXPECT_EQ(panel.sourceText(), "-All-");
  EXPECT_EQ(panel.severityIndex(), 0);
  EXPECT_EQ(panel.genericIndex(), 0);
  EXPECT_EQ(panel.enabled(), (PanelEnabled{false, false, false, false, false, false}));

  logic.chooseCustomView();
  EXPECT_FALSE(logic.categoryEnabled());
  // Custom view enables everything but the enterprise, the fourth flag, which waits for
  // enterpriseSpecific.
  EXPECT_EQ(panel.enabled(), (PanelEnabled{true, true, true, false, true, true}));
  logic.panel().chooseGeneric(7);
  EXPECT_TRUE(panel.enabled().enterprise);
  logic.panel().chooseEnterpriseNamed("acme");
  std::vector<std::string> names;
  for (const auto& row : panel.trapRows()) names.push_back(row.name);
  // acmeAlarm appears twice because the fixture defines it under two OIDs of the same enterprise
  // name, and the list does not merge them. Case is ignored in the order here as well, which puts
  // AcmeBoot between the others.
  EXPECT_EQ(names, (std::vector<std::string>{"-All-", "acmeAlarm", "acmeAlarm", "AcmeBoot",
                                             "acmeLinkFail"}));
  EXPECT_EQ(panel.currentTrap(), 0);
  logic.panel().chooseGeneric(2);
  EXPECT_FALSE(panel.enabled().enterprise);
  EXPECT_EQ(panel.enterpriseText(), "-All-");
  EXPECT_EQ(panel.trapRows().size(), 1u);
}

TEST_P(CriteriaLogicTest, ReadOnlyShowsTheCriteriaAndOkChangesOnlyTheCancelFlag) {
  // The texts and positions the panel should show for the given criteria. Severity and generic are
  // list positions, one above the stored codes: severity 3 shows as item 4, generic 6 as item 7.
  struct Case {
    const char* what;
    WindowCriteria shown;
    bool categoryView;
    std::string category, source, enterprise, trap, varBinds;
    int severity, generic;
  };
  WindowCriteria custom;
  custom.SeverityMatch = 3;
  custom.GenericMatch = 6;
  custom.SourceStringMatch = "10.0.0.1";
  custom.EnterpriseNameMatch = "acme";
  custom.SpecificTrapNameMatch = "acmeAlarm";
  custom.VariablesContentMatch = "ifIndex";
  WindowCriteria category;
  category.CategoryMatch = "Routers";
  // Default criteria name no category, and the read-only dialog then shows the custom view with
  // everything on "-All-".
  WindowCriteria any;
  const Case cases[] = {
      {"custom", custom, false, "-All-", "10.0.0.1", "acme", "acmeAlarm", "ifIndex", 4, 7},
      {"category", category, true, "Routers", "-All-", "-All-", "-All-", "", 0, 0},
      {"any", any, false, "-All-", "-All-", "-All-", "-All-", "", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CriteriaLogic& logic = open(CriteriaForm::NewWindow, kLoadStatusReadOnly);
    WindowCriteria shown = c.shown;
    // The next line replaces the criteria as a whole, including the status that open() set, so the
    // status is set again here. Both must be in place before Activate() reads them.
    shown.LoadStatus = kLoadStatusReadOnly;
    logic.criteria = shown;
    logic.Activate(kNow);
    EXPECT_EQ(logic.caption(), "Window Parameters");
    EXPECT_EQ(logic.parametersFrame(), "Window Parameters (Read Only):");
    EXPECT_EQ(logic.categoryView(), c.categoryView);
    EXPECT_EQ(logic.categoryText(), c.category);
    EXPECT_FALSE(logic.optionsEnabled());
    EXPECT_FALSE(logic.categoryEnabled());
    const TrapSelectionLogic& panel = logic.panel();
    EXPECT_EQ(panel.sourceText(), c.source);
    // The list holds just the stored name instead of the enterprises in the database.
    EXPECT_EQ(panel.enterprises(), std::vector<std::string>{c.enterprise});
    ASSERT_EQ(panel.trapRows().size(), 1u);
    EXPECT_EQ(panel.trapRows()[0].name, c.trap);
    EXPECT_EQ(panel.varBindsText(), c.varBinds);
    EXPECT_EQ(panel.severityIndex(), c.severity);
    EXPECT_EQ(panel.genericIndex(), c.generic);
    EXPECT_EQ(panel.enabled(), (PanelEnabled{false, false, false, false, false, false}));

    // The generic rule rests: the one enterprise stays.
    logic.panel().chooseGeneric(1);
    EXPECT_EQ(panel.enterprises(), std::vector<std::string>{c.enterprise});
    // Actions on a read-only dialog, made to prove that OK ignores them; only the window name is
    // taken over, and without a suffix.
    logic.chooseCustomView();
    logic.txtWindowName = "Renamed";
    logic.Ok();
    EXPECT_EQ(logic.txtWindowName, "Renamed");
    shown.bCancel = false;
    EXPECT_EQ(logic.criteria, shown);
  }
}

TEST_P(CriteriaLogicTest, ReportRangeUnderASetBias) {
  CriteriaLogic& logic = open(CriteriaForm::Report, kLoadStatusNew, kIndiaBias);
  // With nothing else set, the range runs from local midnight to now. Converting back adds the
  // bias: 00:00:00 on the 15th less 19800 seconds is 18:30:00 UTC on the 14th, 182 seconds before
  // the end.
  logic.Activate(kNow);
  EXPECT_EQ(logic.caption(), "Select Report / History Parameters");
  // 18:33:02 UTC is 00:03:02 of the next day there.
  EXPECT_EQ(logic.from(), (LocalMoment{2026, 12, 15, 0, 0, 0}));
  EXPECT_EQ(logic.to(), (LocalMoment{2026, 12, 15, 0, 3, 2}));
  logic.Ok();
  EXPECT_EQ(logic.criteria.lStartTicks, 1797273182 - 3 * 60 - 2);  // 18:30:00 UTC
  EXPECT_EQ(logic.criteria.lEndTicks, 1797273182);

  // A start after the end is taken as it stands.
  CriteriaLogic& reversed = open(CriteriaForm::Report, kLoadStatusNew, 0);
  reversed.Activate(kNow);
  reversed.setFrom({2027, 1, 2, 10, 0, 0});
  reversed.setTo({2027, 1, 1, 10, 0, 0});
  reversed.Ok();
  // The start lies one day, 86400 seconds, after the end; the bounds are neither swapped nor
  // refused.
  EXPECT_EQ(reversed.criteria.lStartTicks - reversed.criteria.lEndTicks, 86400);
  EXPECT_FALSE(reversed.criteria.bCancel);

  // The read-only view shows the bounds back in the same local time.
  CriteriaLogic& shown = open(CriteriaForm::Report, kLoadStatusReadOnly, kIndiaBias);
  shown.criteria.LoadStatus = kLoadStatusReadOnly;
  // 182 seconds are 3 minutes and 2 seconds, which takes 00:03:02 local time back to midnight.
  shown.criteria.lStartTicks = 1797273182 - 182;
  shown.criteria.lEndTicks = 1797273182;
  shown.Activate(kNow);
  EXPECT_EQ(shown.caption(), "Report / History Parameters");
  EXPECT_EQ(shown.timeRangeFrame(), "Time Range:");
  EXPECT_FALSE(shown.pickersVisible());
  EXPECT_EQ(shown.fromLabel(), "From: 2026-12-15 00:00:00");
  EXPECT_EQ(shown.toLabel(), "To:    2026-12-15 00:03:02");
}

// Converts local moments to UTC ticks and back for biases from -14 to +12 hours. The moments
// include a leap day and the last second of 1969, which is tick -1 at bias 0. Ticks must also fit
// a signed 32-bit number: the 2038 moment with the largest bias lands on 18 January, a day before
// that range ends.
TEST(LocalTime, RoundTripsAcrossTheRangeThePickersOffer) {
  for (std::int32_t bias : {-50400, -19800, 0, 18000, 43200}) {
    SCOPED_TRACE(bias);
    for (const LocalMoment m :
         {kEarliestDate, LocalMoment{1969, 12, 31, 23, 59, 59}, LocalMoment{2024, 2, 29, 12, 0, 1},
          kLatestDate, LocalMoment{2038, 1, 17, 23, 59, 59}}) {
      const std::int64_t ticks = UtcTicksOf(m, bias);
      EXPECT_GE(ticks, std::numeric_limits<std::int32_t>::min());
      EXPECT_LE(ticks, std::numeric_limits<std::int32_t>::max());
      EXPECT_EQ(LocalMomentOf(ticks, bias), m);
    }
  }
}

// Adds nothing to the fixture; a type of its own gives the panel tests their own suite.
class PanelVariantTest : public testing::CriteriaDbTest {};

TEST_P(PanelVariantTest, EachDialogsVariant) {
  struct Case {
    const char* what;
    PanelVariant variant;
    std::size_t severities, generics;
    // The position of that entry in the variant's list. The alert list is one entry shorter, so it
    // sits at 6 instead of 7, yet value() must report code 6 for all four.
    int enterpriseSpecific;
    std::string sourceAtStart;
  };
  const Case cases[] = {
      {"window", WindowPanelVariant(), 7, 8, 7, "-All-"},
      {"category wizard", CategoryWizardPanelVariant(), 6, 8, 7, ""},
      {"filter", FilterPanelVariant(), 0, 8, 7, "-All-"},
      {"alert", AlertPanelVariant(), 0, 7, 6, "-All-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TrapSelectionLogic panel(db(), c.variant);
    panel.LoadEnterprises();
    EXPECT_EQ(panel.severityItems().size(), c.severities);
    EXPECT_EQ(panel.genericItems().size(), c.generics);
    EXPECT_EQ(panel.genericItems()[c.enterpriseSpecific], "enterpriseSpecific");
    EXPECT_EQ(panel.sourceText(), c.sourceAtStart);
    panel.chooseGeneric(c.enterpriseSpecific);
    EXPECT_TRUE(panel.enabled().enterprise);
    panel.chooseEnterpriseNamed("acme");
    ASSERT_TRUE(panel.chooseTrapNamed("acmeLinkFail"));
    const TrapSelection chosen = panel.value();
    EXPECT_EQ(chosen.generic, 6);
    EXPECT_EQ(chosen.enterprise, "acme");
    // The fixture's specific trap number for acmeLinkFail, found through the chosen name.
    EXPECT_EQ(chosen.trapNumber, 5);
    EXPECT_EQ(chosen.trapDescription, "The link to the vault failed.");
    EXPECT_EQ(panel.acceptsKey(U'\''), !c.variant.dropApostrophe);
    // Any other generic trap puts the enterprise back to "-All-", with no trap to choose.
    panel.chooseGeneric(c.enterpriseSpecific - 1);
    EXPECT_FALSE(panel.enabled().enterprise);
    EXPECT_EQ(panel.value().enterprise, "");
    EXPECT_EQ(panel.value().trapNumber, 0);
    EXPECT_EQ(panel.trapRows().size(), 1u);
  }

  TrapSelectionLogic wizard(db(), CategoryWizardPanelVariant());
  // The wizard's list has six entries and no "-All-", so here a severity code is not shifted by
  // one: code 2 is Information, and value() gives 2 back.
  wizard.chooseSeverityCode(2);
  EXPECT_EQ(wizard.severityItems()[wizard.severityIndex()], "Information");
  EXPECT_EQ(wizard.value().severity, 2);
  // Text that is too long is cut to the limit rather than refused: 300 characters become 254, and
  // below 90 become 80.
  wizard.typeVarBinds(std::string(300, 'v'));
  EXPECT_EQ(wizard.varBindsText().size(), 254u);
  wizard.typeSource(std::string(90, 's'));
  EXPECT_EQ(wizard.sourceText().size(), 80u);
  TrapSelectionLogic alert(db(), AlertPanelVariant());
  EXPECT_EQ(alert.variant().sourceLabel, "Source                IP Address:");
  // A variant without a severity list reports -1, which cannot be taken for code 0.
  EXPECT_EQ(alert.value().severity, -1);
}

TEST_P(PanelVariantTest, RefillingTheEnterprisesListsNoTrapsUntilOneIsChosen) {
  TrapSelectionLogic panel(db(), FilterPanelVariant());
  int traps = 0;
  // Runs on every change the panel announces, so it can look at the trap list in the middle of a
  // refill, which the test body cannot.
  panel.onChanged([&] {
    // While the list is refilled nothing may look for traps.
    if (panel.bFillingEnterprises()) {
      EXPECT_EQ(panel.trapRows().size(), 0u);
    }
    ++traps;
  });
  panel.LoadEnterprises();
  panel.chooseGeneric(7);
  panel.chooseEnterpriseNamed("acme");
  // "-All-" and the four traps defined for acme. The second load then drops that choice and leaves
  // "-All-" alone.
  EXPECT_EQ(panel.trapRows().size(), 5u);
  panel.LoadEnterprises();
  EXPECT_FALSE(panel.bFillingEnterprises());
  EXPECT_EQ(panel.enterpriseText(), "-All-");
  EXPECT_EQ(panel.trapRows().size(), 1u);
  // Shows that the callback was called at all; without this a panel that announced nothing would
  // pass.
  EXPECT_GT(traps, 0);
}

TEST_P(PanelVariantTest, AnUnnamedStoredEnterpriseIsKeptUntilTheUserChoosesAnother) {
  TrapSelectionLogic panel(db(), FilterPanelVariant());
  panel.LoadEnterprises();
  panel.chooseGenericCode(6);
  // Stands for a stored enterprise that has no name to choose from the list: value() gives the OID
  // where a name would be, together with its trap number.
  panel.holdUnnamed("1.3.6.1.4.1.4242", 17);
  TrapSelection kept = panel.value();
  EXPECT_EQ(kept.enterprise, "1.3.6.1.4.1.4242");
  EXPECT_EQ(kept.trapNumber, 17);
  EXPECT_EQ(kept.generic, 6);
  panel.chooseEnterpriseNamed("Cisco");
  EXPECT_EQ(panel.value().enterprise, "Cisco");
  // Choosing a named enterprise releases the held pair as a whole, so 17 does not carry over to
  // Cisco.
  EXPECT_EQ(panel.value().trapNumber, 0);
}

// Both parameterised suites are instantiated here; LocalTime is a plain TEST without a database
// and needs no such line.
CVD_DB_TEST_ON_ALL_ENGINES(CriteriaLogicTest);
CVD_DB_TEST_ON_ALL_ENGINES(PanelVariantTest);

}  // namespace
}  // namespace cvd::console
