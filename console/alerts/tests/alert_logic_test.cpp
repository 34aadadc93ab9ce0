// The alert list, the alert configuration dialog and the action dialog without a screen, on
// each database engine: what the panels load, what OK stores, and when the receiver is told.
#include <gtest/gtest.h>

#include "console/alerts/alert_config_logic.h"
#include "console/alerts/alert_list_logic.h"
#include "db/testing/db_test.h"
#include "ui/doubles/scripted_prompt.h"

namespace cvd::alerts {
namespace {

using ui::Answer;
using ui::Buttons;
using ui::Icon;

// Builds the message expected before a refused OK: the console's caption, the information icon and
// an OK button only, so the cases differ in nothing but the text.
ui::Message Info(const char* text) { return {"Kestrion", text, Icon::Information, Buttons::Ok}; }

class AlertLogicTest : public db::testing::DatabaseTest {
 protected:
  // The prompt is checked before the base class tears the database down, so a message that was
  // expected but not shown still fails the test it belongs to.
  void TearDown() override {
    prompt_.verify();
    DatabaseTest::TearDown();
  }
  // Takes the first column of the single row a COUNT(*) gives. The result is dereferenced
  // unchecked, so the query has to be one that returns a row even on an empty table.
  std::int64_t Count(const std::string& sql) { return db().queryOne(sql)->int64(0); }
  // The account is captured by value because the dialog asks for it through the callback later,
  // when this function's parameter is gone. Without an argument the dialog finds no default
  // account.
  ActionDialogLogic Dialog(std::optional<mail::MailAccount> account = std::nullopt) {
    return ActionDialogLogic(db(), prompt_, [account] { return account; });
  }
  ui::testing::ScriptedPrompt prompt_;
};

TEST_P(AlertLogicTest, PanelsLoadStoredRowsAndNeverOfferTheNoActionRow) {
  // The two names are inserted in this order because the test depends on it: the list below shows
  // them oldest first and a new action starts from the last, noc-pc.
  db().execute("INSERT INTO Message_Detail (Destination) VALUES ('ops-pc')");
  db().execute("INSERT INTO Message_Detail (Destination) VALUES ('noc-pc')");
  // A new message action lists the stored destinations and starts from the last one.
  auto dialog = Dialog();
  // The tabs use both 1 and 0 as IDs, and neither stands for a configured action: 1 is the blank
  // row that means no action, and 0 matches no stored row.
  dialog.addTab(ActionKind::Message, 1);
  dialog.addTab(ActionKind::Beep, 0);
  dialog.addTab(ActionKind::Custom, 1);
  dialog.activate();
  EXPECT_EQ(dialog.fields.destinations, (std::vector<std::string>{"ops-pc", "noc-pc"}));
  EXPECT_EQ(dialog.fields.destination, "noc-pc");
  // Only the blank no-action rows are stored: nothing is offered for them.
  EXPECT_EQ(dialog.fields.beepDesc, "");
  EXPECT_EQ(dialog.fields.beepCount, "");
  EXPECT_TRUE(dialog.fields.programs.empty());
  EXPECT_EQ(dialog.fields.program, "");
  // Although three tabs were added, activation leaves the first one in front, which is why
  // showTab(0) below shows the Message tab again.
  EXPECT_EQ(dialog.currentTab(), 0u);

  // Showing a tab again replaces what was typed on it.
  dialog.fields.destination = "typed";
  dialog.showTab(0);
  EXPECT_EQ(dialog.fields.destination, "noc-pc");
}

TEST_P(AlertLogicTest, ANewEmailActionStartsFromTheDefaultMailAccount) {
  auto withAccount = Dialog(mail::MailAccount{"ops@example.net", "mail.example.net"});
  withAccount.addTab(ActionKind::Email, 1);
  withAccount.activate();
  EXPECT_EQ(withAccount.fields.smtpServer, "mail.example.net");
  EXPECT_EQ(withAccount.fields.emailTo, "ops@example.net");
  EXPECT_EQ(withAccount.fields.emailFrom, "Kestrion@mail.example.net");
  EXPECT_EQ(withAccount.fields.subject, "Kestrion");

  auto without = Dialog();
  without.addTab(ActionKind::Email, 0);
  without.activate();
  EXPECT_EQ(without.fields.smtpServer, "");
  EXPECT_EQ(without.fields.emailFrom, "");

  // A stored action shows its own values (a NULL subject as empty), never the default.
  db().execute(
      "INSERT INTO Email_Detail (Smtp_Server, Email_To, Email_From) VALUES ('smtp.b', 'b@b', "
      "'k@b')");
  // The row just inserted has the highest ID, so MAX finds it on each engine without
  // engine-specific ways of asking for the last key. Its Subject was left out of the INSERT and is
  // therefore NULL.
  const std::int32_t stored = db().queryOne("SELECT MAX(Email_ID) FROM Email_Detail")->int32(0);
  auto existing = Dialog(mail::MailAccount{"ops@example.net", "mail.example.net"});
  existing.addTab(ActionKind::Email, stored);
  existing.activate();
  EXPECT_EQ(existing.fields.smtpServer, "smtp.b");
  EXPECT_EQ(existing.fields.subject, "");
  // The list holds just the stored server: neither the blank row's empty one nor the default
  // account's mail.example.net is offered beside it.
  EXPECT_EQ(existing.fields.smtpServers, std::vector<std::string>{"smtp.b"});
}

TEST_P(AlertLogicTest, OkRefusesAnEmptyFieldAndKeepsWhatEarlierTabsStored) {
  // Each case names the tab to test, the one field to empty and the message that must follow. A
  // plain function pointer is enough for the lambdas because they capture nothing.
  struct Case {
    ActionKind kind;
    void (*clear)(ActionFields&);
    const char* message;
  };
  const Case cases[] = {
      {ActionKind::Beep, [](ActionFields& f) { f.beepDesc.clear(); },
       "Beep description should not be empty."},
      {ActionKind::Email, [](ActionFields& f) { f.smtpServer.clear(); },
       "SMTP Server address should not be empty."},
      {ActionKind::Email, [](ActionFields& f) { f.emailTo.clear(); },
       "Destination Email address should not be empty."},
      {ActionKind::Email, [](ActionFields& f) { f.emailFrom.clear(); },
       "Source Email address should not be empty."},
      {ActionKind::Message, [](ActionFields& f) { f.destination.clear(); },
       "Message destination should not be empty."},
      {ActionKind::Custom, [](ActionFields& f) { f.program.clear(); },
       "You have not configured Custom details."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    auto dialog = Dialog(mail::MailAccount{"ops@example.net", "mail.example.net"});
    // A Message tab goes in front of the tab under test so that OK has something to store before
    // it reaches the refusal. In the Message case both tabs read the same emptied destination, so
    // the first is refused already.
    dialog.addTab(ActionKind::Message, 1);
    dialog.addTab(c.kind, 1);
    dialog.activate();
    // The fields are set after activate, since showing a tab overwrites what they hold. All the
    // checked ones get a value first and then one is cleared, so the message can only come from
    // that field.
    dialog.fields = ActionFields{};
    dialog.fields.beepDesc = "b";
    dialog.fields.beepCount = "2";
    dialog.fields.smtpServer = "s";
    dialog.fields.emailTo = "t";
    dialog.fields.emailFrom = "f";
    dialog.fields.destination = "ops-pc";
    dialog.fields.program = "/bin/true";
    c.clear(dialog.fields);
    // The answer has to be scripted before ok() is called, because the message is shown and
    // answered inside that call.
    prompt_.expect(Info(c.message));
    EXPECT_FALSE(dialog.ok());
    prompt_.verify();
    // A refused OK leaves the dialog counted as cancelled, even though an earlier tab may have
    // written its row by then.
    EXPECT_TRUE(dialog.bCancel);
    // The first tab is stored already (unless it is the one refused).
    if (c.kind != ActionKind::Message) {
      // ID 1 is the blank row for no action, so anything above 1 shows that a row for ops-pc was
      // stored or found.
      EXPECT_GT(dialog.results.messageId, 1);
    }
  }
  // Blanks are a value; the subject may stay empty.
  auto dialog = Dialog();
  dialog.addTab(ActionKind::Email, 1);
  dialog.activate();
  dialog.fields.smtpServer = " ";
  dialog.fields.emailTo = " ";
  dialog.fields.emailFrom = " ";
  EXPECT_TRUE(dialog.ok());
  EXPECT_FALSE(dialog.bCancel);
  EXPECT_GT(dialog.results.emailId, 1);
}

TEST_P(AlertLogicTest, AlertDialogStoresCriteriaAndTickedActionsOnly) {
  std::vector<std::vector<ActionTab>> asked;
  // No beep or program is stored under 7 or 9. The test only follows the numbers from the action
  // dialog's answer into the boxes and the notification row, so the query further down joins no
  // detail table.
  AlertActions answer{.beepId = 7, .customId = 9};
  bool cancel = false;
  traps::TrapCaches caches(db());
  // Takes the place of the action dialog. It holds the locals by reference, so the test can switch
  // between confirming and cancelling from one tick to the next and can look at the tabs each tick
  // asked for.
  auto run = [&](const std::vector<ActionTab>& tabs) -> std::optional<AlertActions> {
    asked.push_back(tabs);
    if (cancel) return std::nullopt;
    return answer;
  };
  AlertConfigLogic add(db(), prompt_, caches, run);
  add.activate(std::nullopt);
  // The answer carries an ID for Custom too, but a tick takes only the ID of its own kind: Beep
  // becomes 7, while Custom still has 1 when it is looked at below.
  add.tick(ActionKind::Beep, true);
  EXPECT_EQ(add.box(ActionKind::Beep), (ActionBox{true, 7}));
  cancel = true;
  add.tick(ActionKind::Custom, true);  // cancelled: unticked, tag kept
  EXPECT_EQ(add.box(ActionKind::Custom), (ActionBox{false, 1}));
  cancel = false;
  // Custom's tag goes from 1 to 9 when the dialog is confirmed and stays 9 when the box is
  // cleared, so the box must be read together with its tag: a tag above 1 alone does not mean the
  // action is on.
  add.tick(ActionKind::Custom, true);
  add.tick(ActionKind::Custom, false);  // unticked after configuring: its tag counts no more
  EXPECT_EQ(add.box(ActionKind::Custom), (ActionBox{false, 9}));
  add.tick(ActionKind::Custom, true);
  EXPECT_EQ(asked.back().front().id, 9);  // ticking again opens the dialog on the kept ID
  add.tick(ActionKind::Custom, false);

  // The refused attempt must leave nothing behind, as the count of one alert at the end of the
  // test also covers this call.
  prompt_.expect(Info("Alert description should not be empty."));
  EXPECT_FALSE(add.ok());
  add.description = "Any enterprise trap";
  ASSERT_TRUE(add.ok());
  EXPECT_FALSE(add.bCancel);
  // The path runs from the alert's group row to its criteria through Trap_ID and to its
  // notification row through Trap_Group_ID. OK has put the new alert's ID into gEvtGrpId.
  auto criteria = db().queryOne(
      "SELECT d.Source_Agent, d.EnterpriseOid, d.GenericTrap, d.SpecificTrap, d.Severity, "
      "d.EventDescription, n.Beep_ID, n.Custom_ID FROM Trap_Action_Group g JOIN Trap_Detail d ON "
      "d.Trap_Table_ID = g.Trap_ID JOIN Trap_Notification_Master n ON n.Trap_Group_ID = "
      "g.Trap_Group_ID WHERE g.Trap_Group_ID = ?",
      {add.gEvtGrpId});
  ASSERT_TRUE(criteria);
  EXPECT_EQ(criteria->text(0), "");
  EXPECT_EQ(criteria->text(1), "");
  // With no criteria chosen the alert stores generic trap 6, enterpriseSpecific in SNMPv1, with
  // specific trap and severity 0 and empty texts.
  EXPECT_EQ(criteria->int32(2), 6);
  EXPECT_EQ(criteria->int32(3), 0);
  EXPECT_EQ(criteria->int32(4), 0);
  EXPECT_EQ(criteria->text(5), "");
  EXPECT_EQ(criteria->int32(6), 7);
  // Custom was cleared last, so the row gets 1 for it and not the 9 its tag still holds, whereas
  // the ticked Beep is stored as 7.
  EXPECT_EQ(criteria->int32(7), 1);

  // A second dialog is needed because the first now belongs to the alert it stored; this one tries
  // to add another alert under the same description.
  AlertConfigLogic again(db(), prompt_, caches, run);
  again.activate(std::nullopt);
  again.description = "Any enterprise trap";
  prompt_.expect(
      Info("Alert description is not unique. An alert with the same name exists. "
           "Please modify alert description."));
  EXPECT_FALSE(again.ok());
  EXPECT_EQ(Count("SELECT COUNT(*) FROM Trap_Action_Group"), 1);
}

TEST_P(AlertLogicTest, EditingAnAlertOfAnUnnamedTrapKeepsItsEnterpriseAndNumber) {
  traps::TrapCaches caches(db());
  // The test adds no name for this enterprise or for trap 17, so what OK writes back has to come
  // from the numbers the criteria row itself held.
  const std::int32_t trap = FindOrInsertCriteria(db(), {.sourceAgent = "10.1.1.1",
                                                        .enterpriseOid = "1.3.6.1.4.1.4242",
                                                        .genericTrap = 6,
                                                        .specificTrap = 17,
                                                        .eventDescription = "disk"});
  const std::int32_t alert = CreateAlert(db(), "Unnamed", trap, {.messageId = 5});
  // The action callback cancels whenever it is asked, so the ticked Message box with ID 5 can only
  // have come from the stored notification row.
  AlertConfigLogic edit(db(), prompt_, caches, [](const auto&) { return std::nullopt; });
  edit.activate(alert);
  EXPECT_EQ(edit.description, "Unnamed");
  EXPECT_EQ(edit.box(ActionKind::Message), (ActionBox{true, 5}));
  EXPECT_EQ(edit.box(ActionKind::Beep), (ActionBox{false, 1}));
  edit.description = "Renamed";
  ASSERT_TRUE(edit.ok());
  // The criteria are read through the alert's current Trap_ID, so the check holds whether OK kept
  // the old criteria row or pointed the alert at another.
  auto stored = db().queryOne(
      "SELECT d.Source_Agent, d.EnterpriseOid, d.SpecificTrap, d.EventDescription, "
      "g.Description FROM Trap_Action_Group g JOIN Trap_Detail d ON d.Trap_Table_ID = g.Trap_ID "
      "WHERE g.Trap_Group_ID = ?",
      {alert});
  EXPECT_EQ(stored->text(0), "10.1.1.1");
  EXPECT_EQ(stored->text(1), "1.3.6.1.4.1.4242");
  EXPECT_EQ(stored->int32(2), 17);
  EXPECT_EQ(stored->text(3), "disk");
  EXPECT_EQ(stored->text(4), "Renamed");
}

// Showing a stored alert passes over a step that fails and runs the next: a control whose
// step failed keeps its default, and no message interrupts the dialog.
TEST_P(AlertLogicTest, ShowingAStoredAlertPassesOverAFailedStep) {
  // Each case gives what the dialog still shows without one table. Without Trap_Action_Group the
  // source is empty too, because that row leads to the criteria; the notification row is found by
  // the alert's ID, so Message stays ticked.
  struct Case {
    const char* dropped;  // the table the dialog cannot read
    std::string description;
    std::string source;
    bool messageTicked;
  } cases[] = {
      {"Trap_Action_Group", "", "", true},
      {"Trap_Detail", "Disk full", "", true},
      {"Trap_Notification_Master", "Disk full", "10.1.1.1", false},
  };
  traps::TrapCaches caches(db());
  const std::int32_t trap = FindOrInsertCriteria(
      db(), {.sourceAgent = "10.1.1.1", .genericTrap = 2, .eventDescription = "disk"});
  const std::int32_t alert = CreateAlert(db(), "Disk full", trap, {.messageId = 5});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dropped);
    // The table is out of reach while the dialog shows the alert, then back for the next case.
    const std::string table = c.dropped, away = table + "_away";
    db().execute("ALTER TABLE " + table + " RENAME TO " + away);
    // Each case gets a dialog of its own, so a control whose step fails shows its initial value
    // and not what the case before had loaded.
    AlertConfigLogic edit(db(), prompt_, caches, [](const auto&) { return std::nullopt; });
    edit.activate(alert);
    // The name is put back before the checks, so a failed expectation cannot leave the next case
    // with two tables out of reach.
    db().execute("ALTER TABLE " + away + " RENAME TO " + table);
    EXPECT_EQ(edit.description, c.description);
    EXPECT_EQ(edit.panel().value().source, c.source);
    EXPECT_EQ(edit.box(ActionKind::Message),
              (ActionBox{c.messageTicked, c.messageTicked ? 5 : 1}));
  }
}

class AlertListLogicTest : public AlertLogicTest {
 protected:
  // Builds a list whose surroundings are recorded instead of run: flag writes land in raised_ as
  // name=value, and the ID passed to the action dialog lands in handed_. The answer is the ID that
  // dialog returns, or nothing for Cancel. All lists of a test share state_, and the callbacks
  // keep a pointer to the fixture.
  AlertListLogic List(std::optional<std::int32_t> actionAnswer) {
    return AlertListLogic(
        db(), prompt_, state_,
        [this](reg::Hive, std::string_view, std::string_view name, std::uint32_t value) {
          raised_.push_back(std::string(name) + "=" + std::to_string(value));
          return true;
        },
        [](std::optional<std::int32_t>) { return std::nullopt; },
        [this, actionAnswer](ActionKind, std::int32_t id) {
          handed_.push_back(id);
          return actionAnswer;
        });
  }
  // Gives the IDs in the order of the list's cells, Beep, Email, Message, Custom. A NULL becomes
  // -9, which no stored ID uses, and an alert without a notification row gives an empty vector, so
  // index the result only where a row must exist.
  std::vector<std::int64_t> Notification(std::int32_t alert) {
    auto r = db().queryOne(
        "SELECT Beep_ID, Email_ID, Message_ID, Custom_ID FROM Trap_Notification_Master WHERE "
        "Trap_Group_ID = ?",
        {alert});
    if (!r) return {};
    return {r->optInt64(0).value_or(-9), r->optInt64(1).value_or(-9), r->optInt64(2).value_or(-9),
            r->optInt64(3).value_or(-9)};
  }
  AlertListState state_;
  std::vector<std::string> raised_;
  std::vector<std::int32_t> handed_;
};

TEST_P(AlertListLogicTest, CellsFollowTheStoredIdsAndSwitchFromTheirPicture) {
  const std::int32_t trap = FindOrInsertCriteria(db(), {.genericTrap = 2});
  const std::int32_t bare = CreateAlert(db(), "No actions", trap, {});
  const std::int32_t zero = CreateAlert(db(), "Zero mail", trap, {.beepId = 4});
  // An ID of 0 has to be forced in by hand here. The cell then reads as off but keeps the 0, so
  // both 0 and 1 must be treated as no action.
  db().execute("UPDATE Trap_Notification_Master SET Email_ID = 0 WHERE Trap_Group_ID = ?", {zero});

  auto cancelled = List(std::nullopt);
  cancelled.load();
  ASSERT_EQ(cancelled.rows().size(), 2u);
  EXPECT_EQ(cancelled.rows()[0].cells[0], (AlertCell{false, 1}));
  EXPECT_EQ(cancelled.rows()[1].cells[0], (AlertCell{true, 4}));
  EXPECT_EQ(cancelled.rows()[1].cells[1], (AlertCell{false, 0}));
  // A cancelled action dialog writes nothing and changes nothing; the cell's ID becomes 1.
  cancelled.pressPicture(1, 2);
  EXPECT_EQ(handed_, std::vector<std::int32_t>{0});
  EXPECT_EQ(cancelled.rows()[1].cells[1], (AlertCell{false, 1}));
  cancelled.pressPicture(1, 0);  // the description column has no picture
  cancelled.close();
  EXPECT_TRUE(raised_.empty());

  auto list = List(12);
  list.load();
  list.pressPicture(0, 3);  // an alert without a notification row gets one for this action
  EXPECT_EQ(list.rows()[0].cells[2], (AlertCell{true, 12}));
  EXPECT_EQ(Notification(bare)[2], 12);
  // The untouched actions may be NULL, 0 or 1 in the new row; all of them mean no action, and NULL
  // arrives here as -9.
  EXPECT_LE(Notification(bare)[0], 1);
  // Column 1 is Beep, whose ID 4 goes back to 1 in the cell and in the table. The answer 12 is not
  // used, since switching off does not open the action dialog.
  list.pressPicture(1, 1);  // a tick clears at once, without a question
  EXPECT_EQ(list.rows()[1].cells[0], (AlertCell{false, 1}));
  EXPECT_EQ(Notification(zero)[0], 1);
  list.close();
  EXPECT_EQ(raised_, std::vector<std::string>{"KxActionUpdate=1"});

  // The change is remembered while the console runs: a later closing raises the flag again.
  auto later = List(std::nullopt);
  later.load();
  later.close();
  EXPECT_EQ(raised_.size(), 2u);
}

TEST_P(AlertListLogicTest, RemoveAsksAndLeavesSharedRowsInPlace) {
  const std::int32_t trap = FindOrInsertCriteria(db(), {.genericTrap = 2});
  // Both alerts use the same criteria row, and only the first has an action, so only the first has
  // a notification row.
  CreateAlert(db(), "First", trap, {.beepId = SaveBeepAction(db(), {"b", 1, 1, 1, 440})});
  CreateAlert(db(), "Second", trap, {});
  auto list = List(std::nullopt);
  list.load();
  const ui::Message question{"Kestrion", "Are you sure you want to remove the selected Alert.",
                             Icon::Question, Buttons::YesNo};
  prompt_.expect(question, Answer::No);
  EXPECT_FALSE(list.remove(0));
  prompt_.expect(question, Answer::Yes);
  EXPECT_TRUE(list.remove(0));
  ASSERT_EQ(list.rows().size(), 1u);
  EXPECT_EQ(list.rows()[0].description, "Second");
  EXPECT_EQ(Count("SELECT COUNT(*) FROM Trap_Notification_Master"), 0);
  // The criteria row survives because Second still uses it. The beep count of 2 is the blank
  // no-action row plus the saved beep, which stays although its alert is gone.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM Trap_Detail"), 1);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM Beep_Detail"), 2);
  EXPECT_TRUE(list.changed());
}

// Tests written with TEST_P run only once their suite is instantiated, and the derived fixture is
// a suite of its own, so each needs its line.
CVD_DB_TEST_ON_ALL_ENGINES(AlertLogicTest);
CVD_DB_TEST_ON_ALL_ENGINES(AlertListLogicTest);

}  // namespace
}  // namespace cvd::alerts
