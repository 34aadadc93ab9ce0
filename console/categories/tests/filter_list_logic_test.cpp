/*
 * Runs the logic behind the filter list and the filter dialog without windows, against a real test
 * database. In the list tests a callback hands back scripted dialog answers, so a test queues an
 * answer, calls Add or Edit, and then Close carries the staged rows to the tables, reloads the
 * trap cache and calls the reset callback. Checks therefore compare the rows held in memory, the
 * filters read back from the tables, the cache and the reset count. The dialog tests set the mode
 * and values, call Activate, work the panel and look at what Ok returns.
 */
#include "console/categories/filter_list_logic.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <deque>

#include "console/categories/filter_info_logic.h"
#include "console/categories/tests/filter_fixture.h"

namespace {

using namespace cvd::categories;
using cvd::categories::testing::FilterDbTest;
using cvd::categories::testing::kAcmeOid;
using cvd::db::Engine;
using cvd::ui::Answer;
using cvd::ui::Icon;
using cvd::ui::Message;
using ::testing::ElementsAre;
using ::testing::Field;

// Generic holds the SNMP generic trap code, here 3 for linkUp and 6 below for enterpriseSpecific.
// These are the values the dialog returns; the constants ending in Stored are the same filters as
// they are read back.
const FilterValues kLinkUpFromA{.Source = "10.0.0.1", .Generic = 3};
// Carries the enterprise by name only, while its stored form has the OID, so saving it depends on
// the fixture's EventStructure rows. The apostrophe checks that the text reaches the table and
// comes back intact.
const FilterValues kAcmeFail{.Generic = 6,
                             .EnterpriseName = "acme",
                             .TrapName = "acmeLinkFail",
                             .TrapID = 5,
                             .VarBinds = "it's down"};
const FilterValues kAnyFromB{.Source = "10.0.0.2"};

class FilterListTest : public FilterDbTest {
 protected:
  // The list as the window makes it; the dialog gives the scripted answers in turn (nothing:
  // cancelled) and records what it was started with.
  FilterListLogic& open() {
    // The assignment destroys the previous list, so a reference from an earlier open() must not be
    // used after this call. Scripted answers and counters carry over.
    list = std::make_unique<FilterListLogic>(
        db(), *caches, prompt,
        [this](bool bEdit, const FilterValues& values) {
          started.push_back({bEdit, values});
          // front() on an empty deque is undefined, so a test must queue an answer before every
          // call that gets as far as the dialog.
          auto answer = dialogAnswers.front();
          dialogAnswers.pop_front();
          return answer;
        },
        [this] { ++resets; });
    list->Load();
    return *list;
  }
  // Reads the tables directly, past the list and the cache, so edits that are only staged do not
  // appear here. The tests compare the order too.
  std::vector<FilterCriteria> Stored() {
    std::vector<FilterCriteria> out;
    for (const auto& f : ReadFilters(db())) out.push_back(f.criteria);
    return out;
  }
  void addAndClose(const std::vector<FilterValues>& filters) {
    auto& l = open();
    for (const auto& f : filters) {
      dialogAnswers.push_back(f);
      // A fatal assertion leaves only this helper, not the calling test, which then goes on with
      // fewer filters stored.
      ASSERT_TRUE(l.Add());
    }
    ASSERT_TRUE(l.Close());
  }

  std::unique_ptr<FilterListLogic> list;
  std::deque<std::optional<FilterValues>> dialogAnswers;
  // One entry per dialog opened: true for an edit, false for an add, with the values the dialog
  // would start from.
  std::vector<std::pair<bool, FilterValues>> started;
  // Counts over every list opened in a test, so expected numbers are running totals unless the
  // test sets it back to 0.
  int resets = 0;
};

const FilterCriteria kLinkUpFromAStored{.sourceAgent = "10.0.0.1", .genericTrap = 3};
const FilterCriteria kAcmeFailStored{.enterpriseOid = kAcmeOid,
                                     .genericTrap = 6,
                                     .specificTrap = 5,
                                     .eventDescription = "it's down"};
const FilterCriteria kAnyFromBStored{.sourceAgent = "10.0.0.2"};

TEST_P(FilterListTest, AddsEditsAndRemovesFilters) {
  // Closing an empty list unchanged writes nothing and refreshes nothing.
  EXPECT_TRUE(open().rows().empty());
  EXPECT_TRUE(list->Close());
  EXPECT_EQ(resets, 0);

  addAndClose({kLinkUpFromA, kAcmeFail, kAnyFromB});
  EXPECT_THAT(Stored(), ElementsAre(kLinkUpFromAStored, kAcmeFailStored, kAnyFromBStored));
  EXPECT_EQ(Count("Trap_Filter_Group"), 3);
  // Three filters but one reset: the callback runs once for a close that wrote something, not once
  // per filter.
  EXPECT_EQ(resets, 1);

  // Opened again, the rows show the names and carry the values.
  auto& l = open();
  ASSERT_EQ(l.rows().size(), 3u);
  // A reference into the list's rows, so it is read before any edit or removal below can change
  // them.
  const FilterRow& acme = l.rows()[1];
  EXPECT_EQ(acme.genericText, "enterpriseSpecific");
  EXPECT_EQ(acme.enterpriseName, "acme");
  EXPECT_EQ(acme.trapName, "acmeLinkFail");
  EXPECT_EQ(acme.varBinds, "it's down");
  // A criterion left open shows as an empty text in the list, not as the "-All-" of the dialog.
  EXPECT_EQ(l.rows()[2].genericText, "");
  EXPECT_EQ(l.rows()[2].enterpriseName, "");
  EXPECT_EQ(l.rows()[2].trapName, "");

  // Edit and Remove without a row, a cancelled edit and a remove answered No change nothing.
  EXPECT_FALSE(l.Edit(std::nullopt));
  EXPECT_FALSE(l.Remove(std::nullopt));
  dialogAnswers.push_back(std::nullopt);
  EXPECT_FALSE(l.Edit(1));
  prompt.answers = {Answer::No};
  EXPECT_FALSE(l.Remove(0));
  EXPECT_FALSE(l.changed());
  // kAcmeFail was added without an OID; the reopened row has it, so the dialog starts from the
  // enterprise's name and its OID together.
  EXPECT_EQ(started.back(), (std::pair{true, FilterValues{.Generic = 6,
                                                          .EnterpriseName = "acme",
                                                          .EnterpriseOid = kAcmeOid,
                                                          .TrapName = "acmeLinkFail",
                                                          .TrapID = 5,
                                                          .VarBinds = "it's down"}}));

  // An edit and a removal are written only at close, and then together.
  FilterValues fromC = kAnyFromB;
  fromC.Source = "10.0.0.3";
  dialogAnswers.push_back(fromC);
  // Row numbers are positions at the time of the call. Editing row 2 before removing row 0 avoids
  // the shift: afterwards the same filter would be row 1.
  EXPECT_TRUE(l.Edit(2));
  prompt.answers = {Answer::Yes};
  EXPECT_TRUE(l.Remove(0));
  EXPECT_EQ(prompt.shown.back(), (Message{"Kestrion",
                                          "Are you sure you want to remove the selected Trap "
                                          "Filter?",
                                          Icon::Question, cvd::ui::Buttons::YesNo}));
  EXPECT_THAT(Stored(), ElementsAre(kLinkUpFromAStored, kAcmeFailStored, kAnyFromBStored));
  EXPECT_TRUE(l.Close());
  EXPECT_THAT(Stored(), ElementsAre(kAcmeFailStored, FilterCriteria{.sourceAgent = "10.0.0.3"}));
  // The criteria rows stay: removing a filter deletes its group row only.
  EXPECT_EQ(Count("Trap_Detail"), 4);
  // One reset came from the close that added the filters and one from this close; the unchanged
  // close at the start added none.
  EXPECT_EQ(resets, 2);

  // Editing a saved filter without a change keeps it.
  auto& again = open();
  dialogAnswers.push_back(kAcmeFail);
  EXPECT_TRUE(again.Edit(0));
  EXPECT_TRUE(again.Close());
  // The acme filter was first and is now last: even an edit without a change takes the old group
  // row away and puts a new one in.
  EXPECT_THAT(Stored(), ElementsAre(FilterCriteria{.sourceAgent = "10.0.0.3"}, kAcmeFailStored));
  // Four criteria rows: the three first added and the one for 10.0.0.3. Saving acme again reuses
  // its row instead of adding a fifth.
  EXPECT_EQ(Count("Trap_Detail"), 4);
}

TEST_P(FilterListTest, TwoEqualFiltersGiveOneGroupRow) {
  // Both adds are accepted while the list is open; the duplicate is folded only when the close
  // writes.
  addAndClose({kAcmeFail, kAcmeFail});
  EXPECT_EQ(Count("Trap_Filter_Group"), 1);
  EXPECT_EQ(open().rows().size(), 1u);

  // A removed row added since the window opened touches no table.
  dialogAnswers.push_back(kAnyFromB);
  // Works on the list opened just above. Row 0 is the saved acme filter, so the new one becomes
  // row 1, which the removal below takes out again.
  list->Add();
  prompt.answers = {Answer::Yes};
  list->Remove(1);
  EXPECT_TRUE(list->Close());
  EXPECT_THAT(Stored(), ElementsAre(kAcmeFailStored));
}

TEST_P(FilterListTest, AFilterOnOneSourceHidesThatSourcesTrapsOnly) {
  // Loads the cache while the table is still empty, so the one filter found after the close shows
  // that Close read the set anew.
  caches->LoadFilters({});
  addAndClose({kLinkUpFromA});
  ASSERT_EQ(caches->filters().size(), 1u);
  cvd::traps::TrapInfo fromA{.SourceIP = "10.0.0.1", .SourceName = "10.0.0.1", .Generic = 3};
  cvd::traps::TrapInfo fromB{.SourceIP = "10.0.0.2", .SourceName = "10.0.0.2", .Generic = 3};
  // Copied from fromA so that only the generic code differs, 2 (linkDown) against 3: a matching
  // source alone must not hide the trap.
  cvd::traps::TrapInfo otherKind = fromA;
  otherKind.Generic = 2;
  for (auto* trap : {&fromA, &fromB, &otherKind}) caches->ResolveTrap(*trap);
  EXPECT_TRUE(fromA.TrapIsFiltered);
  EXPECT_FALSE(fromB.TrapIsFiltered);
  EXPECT_FALSE(otherKind.TrapIsFiltered);
}

// How the database is made to refuse the close's writes: this connection's session made
// read-only (every statement of the save refused), or the group table refusing inserts (the
// removals are carried out, then the first insert fails).
enum class Refusal { ReadOnlySession, InsertRefused };

// Calls come in pairs: on = false undoes exactly what on = true did for the same refusal. Left on,
// it would make the later writes of the test fail as well.
void Refuse(cvd::db::Connection& db, Refusal refusal, bool on) {
  const bool sqlite = db.engine() == Engine::SQLite;
  // Reading still works in this mode. On PostgreSQL the setting applies to transactions begun
  // afterwards, so it has to be made outside the save's own transaction.
  if (refusal == Refusal::ReadOnlySession) {
    if (sqlite)
      db.execute(on ? "PRAGMA query_only = 1" : "PRAGMA query_only = 0");
    else
      db.execute(on ? "SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY"
                    : "SET SESSION CHARACTERISTICS AS TRANSACTION READ WRITE");
    return;
  }
  if (!on) {
    // A PostgreSQL trigger belongs to its table and has to be dropped with ON, which SQLite's
    // syntax does not have.
    db.execute(sqlite ? "DROP TRIGGER refuse_filters"
                      : "DROP TRIGGER refuse_filters ON Trap_Filter_Group");
  } else if (sqlite) {
    // ABORT undoes only the failing insert and leaves SQLite's transaction open, so the removals
    // made before it are undone only if the save rolls back.
    db.execute(
        "CREATE TRIGGER refuse_filters BEFORE INSERT ON Trap_Filter_Group "
        "BEGIN SELECT RAISE(ABORT, 'read-only'); END");
  } else {
    // OR REPLACE is needed because dropping the trigger leaves the function behind, and the test
    // switches this refusal on twice.
    db.execute(
        "CREATE OR REPLACE FUNCTION refuse_filters() RETURNS trigger LANGUAGE plpgsql AS "
        "$$BEGIN RAISE EXCEPTION 'read-only'; END$$");
    db.execute(
        "CREATE TRIGGER refuse_filters BEFORE INSERT ON Trap_Filter_Group "
        "FOR EACH ROW EXECUTE FUNCTION refuse_filters()");
  }
}

TEST_P(FilterListTest, AFailedSaveLosesNoFilterAndSaysSo) {
  for (Refusal refusal : {Refusal::ReadOnlySession, Refusal::InsertRefused}) {
    SCOPED_TRACE(refusal == Refusal::ReadOnlySession ? "read-only session" : "insert refused");
    // The second round would otherwise start with the filters the first one left. This goes past
    // the cache, which the steps below fill again.
    db().execute("DELETE FROM Trap_Filter_Group");
    addAndClose({kLinkUpFromA, kAcmeFail});
    caches->LoadFilters({});
    resets = 0;

    // Remove one, edit the other, add a third; then the close cannot write.
    auto& l = open();
    prompt.answers = {Answer::Yes};
    ASSERT_TRUE(l.Remove(0));
    dialogAnswers.push_back(kAnyFromB);
    // Index 0 is the acme filter now, because the removal moved it up from 1. The rows go from
    // linkUp and acme, to acme, to any trap from 10.0.0.2.
    ASSERT_TRUE(l.Edit(0));
    dialogAnswers.push_back(kLinkUpFromA);
    // Equal to the filter removed above, so it is among both the removals and the additions, and
    // must still be stored after a successful save.
    ASSERT_TRUE(l.Add());
    Refuse(db(), refusal, true);
    prompt.shown.clear();
    prompt.answers = {Answer::Ok, Answer::Yes};  // keep the window open
    EXPECT_FALSE(l.Close());
    ASSERT_EQ(prompt.shown.size(), 2u);
    EXPECT_EQ(prompt.shown[0].icon, Icon::Critical);
    EXPECT_EQ(prompt.shown[1], (Message{"Kestrion",
                                        "Could not save the filters to the Database. The stored "
                                        "filters are unchanged: no filter was added, changed or "
                                        "removed.\r\rDo you want to keep the window open and try "
                                        "again?",
                                        Icon::Question, cvd::ui::Buttons::YesNo}));
    Refuse(db(), refusal, false);
    EXPECT_THAT(Stored(), ElementsAre(kLinkUpFromAStored, kAcmeFailStored));
    // The failed close must leave the console as it was too: the cache keeps the two stored
    // filters and no view is reset.
    EXPECT_EQ(caches->filters().size(), 2u);
    EXPECT_EQ(resets, 0);
    // The staged rows survive the failure, which is what lets the same list be closed again below.
    EXPECT_EQ(l.rows().size(), 2u);

    // Once the database takes writes again, the same close saves everything.
    EXPECT_TRUE(l.Close());
    EXPECT_THAT(Stored(), ElementsAre(kAnyFromBStored, kLinkUpFromAStored));
    EXPECT_EQ(resets, 1);

    // Closing without saving after a failure leaves the stored filters as they were.
    auto& closing = open();
    prompt.answers = {Answer::Yes};
    ASSERT_TRUE(closing.Remove(0));
    dialogAnswers.push_back(kAcmeFail);
    ASSERT_TRUE(closing.Add());
    Refuse(db(), refusal, true);
    prompt.answers = {Answer::Ok, Answer::No};
    // True means that the window may close, not that anything was saved: No to the second box
    // gives the edits up.
    EXPECT_TRUE(closing.Close());
    Refuse(db(), refusal, false);
    EXPECT_THAT(Stored(), ElementsAre(kAnyFromBStored, kLinkUpFromAStored));
    EXPECT_EQ(resets, 1);
  }
}

TEST_P(FilterListTest, AFilterSetThatCannotBeReadAgainIsReportedAndTheViewsStillReset) {
  addAndClose({kLinkUpFromA, kAnyFromB});
  auto& l = open();
  prompt.answers = {Answer::Yes};
  ASSERT_TRUE(l.Remove(0));
  // The removal touches the group table only; the filters are then read with the criteria.
  db().execute("ALTER TABLE Trap_Detail RENAME TO Trap_Detail_Away");
  prompt.shown.clear();
  EXPECT_TRUE(l.Close());
  // The table has to be back before Stored() below, which reads the criteria as well.
  db().execute("ALTER TABLE Trap_Detail_Away RENAME TO Trap_Detail");
  ASSERT_EQ(prompt.shown.size(), 2u);
  EXPECT_EQ(prompt.shown[0].icon, Icon::Critical);
  EXPECT_EQ(prompt.shown[1], (Message{"Kestrion",
                                      "Could not read filter information from the Database. "
                                      "If the problem persists, please contact your support "
                                      "representative.",
                                      Icon::Critical, cvd::ui::Buttons::Ok}));
  // After a failed read the cache is left empty rather than holding the old filters, although one
  // filter is still stored.
  EXPECT_TRUE(caches->filters().empty());
  EXPECT_EQ(resets, 2);
  EXPECT_THAT(Stored(), ElementsAre(kAnyFromBStored));
}

CVD_DB_TEST_ON_ALL_ENGINES(FilterListTest);

class FilterInfoTest : public FilterDbTest {
 protected:
  // The mode and values must be set before Activate, which fills the panel from them. Each call
  // replaces the dialog, so earlier references end here.
  FilterInfoLogic& open(bool bEdit, const FilterValues& values = {}) {
    dialog = std::make_unique<FilterInfoLogic>(db(), prompt);
    dialog->bEdit = bEdit;
    dialog->values = values;
    dialog->Activate();
    return *dialog;
  }
  std::unique_ptr<FilterInfoLogic> dialog;
};

TEST_P(FilterInfoTest, OkNeedsOneProperty) {
  const Message kRefused{"Kestrion",
                         "You have not selected any unique property. Please make atleast one "
                         "property unique.",
                         Icon::Information, cvd::ui::Buttons::Ok};
  struct Case {
    const char* name;
    std::string source, varBinds;
    int generic;  // code, -1 "-All-"
    bool accepted;
    FilterValues returned;
  };
  // Only an empty text or exactly "-All-" leaves a criterion open. "-all-" counts as a source name
  // and two blanks as a text, neither trimmed nor folded. Generic 0 (coldStart) is a real choice,
  // so 0 must not be taken for unset.
  const Case cases[] = {
      {"all at -All-", "-All-", "", -1, false, {}},
      {"empty texts", "", "-All-", -1, false, {}},
      {"other letter case", "-all-", "", -1, true, {.Source = "-all-"}},
      {"blanks", "", "  ", -1, true, {.VarBinds = "  "}},
      {"generic only", "-All-", "", 0, true, {.Generic = 0}},
      {"enterpriseSpecific, any enterprise", "-All-", "", 6, true, {.Generic = 6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    prompt.shown.clear();
    auto& d = open(false);
    EXPECT_EQ(d.panel().sourceText(), "-All-");
    d.panel().typeSource(c.source);
    d.panel().typeVarBinds(c.varBinds);
    d.panel().chooseGenericCode(c.generic);
    EXPECT_EQ(d.Ok(), c.accepted);
    // A refused Ok leaves bCancelled true, so a dialog closed after a refusal counts as cancelled.
    EXPECT_EQ(d.bCancelled, !c.accepted);
    if (c.accepted) {
      EXPECT_TRUE(prompt.shown.empty());
      EXPECT_EQ(d.values, c.returned);
    } else {
      EXPECT_THAT(prompt.shown, ElementsAre(kRefused));
    }
  }
}

TEST_P(FilterInfoTest, EditShowsTheFilterAndKeepsWhatHasNoName) {
  // A named enterprise and trap are chosen in the lists and come back unchanged.
  auto& named = open(true, {.Source = "router",
                            .Generic = 6,
                            .EnterpriseName = "acme",
                            .TrapName = "acmeBoot",
                            .VarBinds = "x"});
  EXPECT_EQ(named.panel().sourceText(), "router");
  EXPECT_EQ(named.panel().enterpriseText(), "acme");
  ASSERT_TRUE(named.Ok());
  // The input had no trap number; 2 is looked up from the name acmeBoot in the fixture's
  // EventStructure rows.
  EXPECT_EQ(named.values, (FilterValues{.Source = "router",
                                        .Generic = 6,
                                        .EnterpriseName = "acme",
                                        .TrapName = "acmeBoot",
                                        .TrapID = 2,
                                        .VarBinds = "x"}));

  // An enterprise without a name keeps its OID and trap number; so does a trap the
  // enterprise no longer lists.
  auto& unnamed = open(true, {.Generic = 6,
                              .EnterpriseOid = "1.3.6.1.4.1.4242",
                              .TrapName = "1.3.6.1.4.1.4242.17",
                              .TrapID = 17});
  ASSERT_TRUE(unnamed.Ok());
  // Without a name to show, the OID itself comes back in the name field.
  EXPECT_EQ(unnamed.values.EnterpriseName, "1.3.6.1.4.1.4242");
  EXPECT_EQ(unnamed.values.TrapID, 17);
  // The fixture lists traps 5 and 2 for acme, so the enterprise is found by name but trap 9 is
  // not.
  auto& gone = open(true, {.Generic = 6,
                           .EnterpriseName = "acme",
                           .EnterpriseOid = kAcmeOid,
                           .TrapName = "acme.9",
                           .TrapID = 9});
  ASSERT_TRUE(gone.Ok());
  EXPECT_EQ(gone.values.EnterpriseName, "acme");
  EXPECT_EQ(gone.values.TrapID, 9);

  // Another generic trap resets the enterprise and its traps to "-All-".
  auto& changed = open(true, kAcmeFail);
  changed.panel().chooseGenericCode(2);
  ASSERT_TRUE(changed.Ok());
  // The text criterion does not depend on the kind of trap, so it outlives the change.
  EXPECT_EQ(changed.values, (FilterValues{.Generic = 2, .VarBinds = "it's down"}));
}

CVD_DB_TEST_ON_ALL_ENGINES(FilterInfoTest);

}  // namespace
