// The criteria dialogs and the trap detail window on screen: their given names and texts, a
// click-through of each run by the dialog runner as a trap-list window runs them, the
// read-only view, and the pictures of both criteria dialogs and of an annotated trap's detail.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimeEdit>
#include <QTreeWidget>

#include "console/common/trap_selection_panel.h"
#include "console/views/frm_new_wind_params.h"
#include "console/views/frm_set_report.h"
#include "console/views/frm_trap_detail.h"
#include "console/views/tests/criteria_fixture.h"
#include "ui/testing/form_driver.h"
#include "ui/testing/screenshot.h"
#include "ui/testing/window_harness.h"

namespace cvd::console {
namespace {

using std::chrono::seconds;
using std::chrono::system_clock;
using ui::testing::FormDriver;

const system_clock::time_point kNow{seconds(1797273182)};  // 2026-12-14 18:33:02 UTC

// Makes the first trap of exactly this name the current item. The ASSERT leaves only this helper,
// so after a failed lookup the calling test still carries on with whatever was current before.
void ChooseTrap(FormDriver& form, const char* name) {
  auto& list = form.control<QTreeWidget>("lvTraps");
  const auto found = list.findItems(name, Qt::MatchExactly);
  ASSERT_FALSE(found.isEmpty()) << name;
  list.setCurrentItem(found.front());
}

// Types one key into a box as the keyboard would; true when the box took it.
bool TypeKey(QLineEdit& box, QChar key) {
  // Acceptance is judged by the text having changed, so a box that is already full counts as
  // refusing the key too.
  const QString before = box.text();
  box.setFocus();
  // The event carries no key code, only the character as its text, which is what a line edit
  // inserts.
  QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(key));
  QApplication::sendEvent(&box, &press);
  return box.text() != before;
}

// Adds to the criteria database a window harness, whose clock, dialog runner and prompt the
// windows are given, and a console context that a test may adjust before it builds a dialog. Each
// test gets its own instance, so a changed bias or an advanced clock does not reach the next one.
class CriteriaDialogsTest : public testing::CriteriaDbTest {
 protected:
  ui::testing::WindowHarness h_;
  ConsoleContext context_;
};

TEST_P(CriteriaDialogsTest, NewWindowCustomSelection) {
  FrmNewWindParams dialog(db(), context_, h_.clock, WindowCriteria{}, "Traps");
  // The flag starts out true and OK clears it, so a caller that finds it still set knows the
  // dialog was not accepted.
  EXPECT_TRUE(dialog.criteria().bCancel);
  // The steps are registered before run(), which shows the dialog and lets them work it. They end
  // with a click on OK, and that is what makes run() return Accepted.
  h_.dialogs.expect("frmNewWindParams", [](QDialog& shown) {
    FormDriver form(shown);
    EXPECT_EQ(form.caption(), "Select Window Parameters");
    EXPECT_EQ(form.text("freParameters"), "Select View Parameters:");
    EXPECT_EQ(form.items("cboSeverity"),
              (std::vector<std::string>{"-All-", "Clear", "Minor", "Information", "Major",
                                        "Warning", "Critical"}));
    // Routers precedes Alarms because the categories keep the order they were written in. The
    // fixture's third category, Files, has no trap group and so does not appear.
    EXPECT_EQ(form.items("cboEvtGrps"), (std::vector<std::string>{"-All-", "Routers", "Alarms"}));
    EXPECT_EQ(form.text("txtSource"), "-All-");
    // The dialog opens in the category view, where the custom criteria cannot be edited until
    // optCustom is clicked.
    EXPECT_FALSE(form.control<QWidget>("cboGeneric").isEnabled());
    form.click("optCustom");
    // The order matters: enterpriseSpecific is what enables the enterprise box, and the chosen
    // enterprise is what fills the list that ChooseTrap searches.
    form.choose("cboGeneric", "enterpriseSpecific");
    form.choose("cboEnterprise", "acme");
    ChooseTrap(form, "acmeLinkFail");
    // Emptied first, so that the apostrophe typed next becomes the whole source text rather than
    // an addition to "-All-".
    form.type("txtSource", "");
    EXPECT_TRUE(TypeKey(form.control<QLineEdit>("txtSource"), '\''));
    form.choose("cboSeverity", "Major");
    form.type("txtVarBinds", "ifIndex");
    ui::testing::SaveScreenshot(shown, "KxConsole");
    form.click("cmdOK");
  });
  EXPECT_EQ(h_.dialogs.run(dialog), QDialog::Accepted);
  h_.dialogs.verify();
  EXPECT_EQ(dialog.windowName().toStdString(), "Traps (Custom View)");
  WindowCriteria expected;
  expected.bCancel = false;
  expected.SourceStringMatch = "'";
  // Codes are one less than the list position, because "-All-" takes position 0: Major is item 4
  // and gives 3. In the same way enterpriseSpecific is item 7 of its list and gives 6.
  expected.SeverityMatch = 3;
  expected.GenericMatch = 6;
  expected.EnterpriseNameMatch = "acme";
  expected.SpecificTrapNameMatch = "acmeLinkFail";
  expected.VariablesContentMatch = "ifIndex";
  EXPECT_EQ(dialog.criteria(), expected);
}

// A name typed before the view is switched stays: switching shows the dialog's state again,
// which must not put back the caption the dialog opened with.
TEST_P(CriteriaDialogsTest, ANameTypedBeforeSwitchingTheViewStays) {
  // The second case goes to the custom view and back again, so the name has to survive two
  // switches and the choice of a category as well.
  struct Case {
    std::vector<const char*> options;
    const char* category;  // chosen after the options; nullptr: none
    const char* name;
  } cases[] = {{{"optCustom"}, nullptr, "Links Down (Custom View)"},
               {{"optCustom", "optEvtGrp"}, "Alarms", "Links Down (Alarms)"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FrmNewWindParams dialog(db(), context_, h_.clock, WindowCriteria{}, "Traps");
    h_.dialogs.expect("frmNewWindParams", [&c](QDialog& shown) {
      FormDriver form(shown);
      form.type("txtWindowName", "Links Down");
      for (const char* option : c.options) form.click(option);
      if (c.category) form.choose("cboEvtGrps", c.category);
      // The suffix for the view is added by OK, so while the dialog is open the box holds just
      // what was typed.
      EXPECT_EQ(form.text("txtWindowName"), "Links Down");
      form.click("cmdOK");
    });
    EXPECT_EQ(h_.dialogs.run(dialog), QDialog::Accepted);
    EXPECT_EQ(dialog.windowName().toStdString(), c.name);
  }
}

TEST_P(CriteriaDialogsTest, CancelAndEscapeLeaveTheMembers) {
  WindowCriteria given;
  // Given a value other than the default, so that neither a reset of the criteria nor the choice
  // of Critical made below could pass as unchanged.
  given.SeverityMatch = 4;
  for (bool escape : {false, true}) {
    FrmNewWindParams dialog(db(), context_, h_.clock, given, "Traps");
    h_.dialogs.expect("frmNewWindParams", [escape](QDialog& shown) {
      FormDriver form(shown);
      form.click("optCustom");
      form.choose("cboSeverity", "Critical");
      if (!escape) return form.click("cmdCancel");
      // Sent to the dialog itself, since QDialog answers Escape by rejecting.
      QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
      QApplication::sendEvent(&shown, &esc);
    });
    EXPECT_EQ(h_.dialogs.run(dialog), QDialog::Rejected);
    EXPECT_EQ(dialog.criteria(), given);
    // The name comes back bare, without the suffix that OK would have added.
    EXPECT_EQ(dialog.windowName().toStdString(), "Traps");
  }
}

TEST_P(CriteriaDialogsTest, ReportRangeAndItsReadOnlyView) {
  // The bias is what is added to local time to get UTC. With -19800 the local clock runs five and
  // a half hours ahead, so 18:33:02 UTC on the 14th is 00:03:02 on the 15th.
  context_.gTimeZoneBias = -19800;
  // Moves the harness clock forward by the difference to kNow, which must happen before the dialog
  // runs because the initial range is taken from that clock.
  h_.clock.advance(std::chrono::duration_cast<std::chrono::milliseconds>(kNow - h_.clock.now()));
  FrmSetReport dialog(db(), context_, h_.clock, WindowCriteria{}, "History");
  h_.dialogs.expect("frmSetReport", [](QDialog& shown) {
    FormDriver form(shown);
    EXPECT_EQ(form.caption(), "Select Report / History Parameters");
    EXPECT_EQ(form.text("freTimeRange"), "Select Time Range:");
    EXPECT_EQ(form.control<QDateEdit>("DTPFromDate").date(), QDate(2026, 12, 15));
    EXPECT_EQ(form.control<QTimeEdit>("DTPFromTime").time(), QTime(0, 0, 0));
    EXPECT_EQ(form.control<QTimeEdit>("DTPToTime").time(), QTime(0, 3, 2));
    form.control<QTimeEdit>("DTPFromTime").setTime(QTime(0, 1, 0));
    form.choose("cboEvtGrps", "Alarms");
    ui::testing::SaveScreenshot(shown, "KxConsole");
    form.click("cmdOK");
  });
  h_.dialogs.run(dialog);
  EXPECT_EQ(dialog.windowName().toStdString(), "History (Alarms)");
  EXPECT_EQ(dialog.criteria().CategoryMatch, "Alarms");
  // From 00:01:00 to 00:03:02 local time is 122 seconds, and the end converts back to exactly the
  // UTC second the clock was set to.
  EXPECT_EQ(dialog.criteria().lStartTicks, 1797273182 - 122);
  EXPECT_EQ(dialog.criteria().lEndTicks, 1797273182);

  // The accepted range is handed to a second dialog, now read-only and with custom criteria in
  // place of the category. Its two labels must therefore show the same bounds the pickers held.
  WindowCriteria shownCriteria = dialog.criteria();
  shownCriteria.LoadStatus = kLoadStatusReadOnly;
  shownCriteria.CategoryMatch = "";
  shownCriteria.SeverityMatch = 3;
  shownCriteria.EnterpriseNameMatch = "acme";
  FrmSetReport readOnly(db(), context_, h_.clock, shownCriteria, "History (Custom View)");
  h_.dialogs.expect("frmSetReport", [](QDialog& shown) {
    FormDriver form(shown);
    EXPECT_EQ(form.caption(), "Report / History Parameters");
    EXPECT_EQ(form.text("freParameters"), "Report / History Parameters (Read Only):");
    EXPECT_EQ(form.text("lblFrom"), "From: 2026-12-15 00:01:00");
    EXPECT_EQ(form.text("lblTo"), "To:    2026-12-15 00:03:02");
    EXPECT_FALSE(form.control<QWidget>("DTPFromDate").isVisible());
    EXPECT_EQ(form.text("cboSeverity"), "Major");
    EXPECT_EQ(form.text("cboEnterprise"), "acme");
    for (const char* name : {"cboSeverity", "cboGeneric", "cboEnterprise", "lvTraps", "txtSource",
                             "txtVarBinds", "optEvtGrp", "optCustom", "cboEvtGrps"})
      EXPECT_FALSE(form.control<QWidget>(name).isEnabled()) << name;
    shown.setObjectName("frmSetReport-ReadOnly");
    ui::testing::SaveScreenshot(shown, "KxConsole");
    shown.setObjectName("frmSetReport");
    // The window name is still editable in the read-only view, and OK returns it exactly as typed,
    // with no suffix.
    form.type("txtWindowName", "Renamed");
    form.click("cmdOK");
  });
  h_.dialogs.run(readOnly);
  h_.dialogs.verify();
  EXPECT_EQ(readOnly.windowName().toStdString(), "Renamed");
  shownCriteria.bCancel = false;
  EXPECT_EQ(readOnly.criteria(), shownCriteria);
}

// Runs the panel on its own, without a dialog around it, once for each variant. The enterprises
// are loaded after the panel is attached and shown, so the panel has to follow changes its logic
// makes later.
TEST_P(CriteriaDialogsTest, PanelVariantsOnScreen) {
  struct Case {
    const char* what;
    PanelVariant variant;
    bool severity, apostrophe;
    std::string sourceLabel;
    // 32767 is the length QLineEdit allows by default; only the category wizard is expected to be
    // tighter.
    int varBindsMax;
  };
  const Case cases[] = {
      {"window", WindowPanelVariant(), true, true, "Source (Name / IP):", 32767},
      {"category wizard", CategoryWizardPanelVariant(), true, false, "Source (Name / IP):", 254},
      {"filter", FilterPanelVariant(), false, false, "Source (Name / IP):", 32767},
      {"alert", AlertPanelVariant(), false, false, "Source                IP Address:", 32767},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TrapSelectionLogic logic(db(), c.variant);
    TrapSelectionPanel panel;
    panel.attach(logic);
    // Needed for the visibility check below: isVisible() is false for a child whose parent is not
    // shown, whatever the variant says.
    panel.show();
    logic.LoadEnterprises();
    FormDriver form(panel);
    EXPECT_EQ(form.control<QWidget>("cboSeverity").isVisible(), c.severity);
    EXPECT_EQ(form.text("lblSource"), c.sourceLabel);
    EXPECT_EQ(form.control<QLineEdit>("txtVarBinds").maxLength(), c.varBindsMax);
    EXPECT_EQ(form.control<QLineEdit>("txtSource").maxLength(), 80);
    EXPECT_TRUE(form.control<QTreeWidget>("lvTraps").isHeaderHidden())
        << "an empty heading bar above the traps";
    EXPECT_EQ(TypeKey(form.control<QLineEdit>("txtSource"), '\''), c.apostrophe);
    EXPECT_EQ(TypeKey(form.control<QLineEdit>("txtVarBinds"), '\''), c.apostrophe);
    EXPECT_TRUE(TypeKey(form.control<QLineEdit>("txtVarBinds"), 'x'));
    int chosen = -1;
    QObject::connect(&panel, &TrapSelectionPanel::trapChosen, [&](int row) { chosen = row; });
    form.choose("cboGeneric", "enterpriseSpecific");
    form.choose("cboEnterprise", "acme");
    ChooseTrap(form, "acmeLinkFail");
    // Enterprise acme lists "-All-", acmeAlarm twice, AcmeBoot and acmeLinkFail, so the chosen
    // trap is row 4 counted from 0.
    EXPECT_EQ(chosen, 4);
    EXPECT_EQ(logic.value().trapDescription, "The link to the vault failed.");
    // Holds the keys typed above: where the apostrophe was refused, only the x arrived.
    EXPECT_EQ(logic.value().varBinds, c.apostrophe ? "'x" : "x");
  }
}

TEST_P(CriteriaDialogsTest, DetailOfAnAnnotatedTrap) {
  // The generated key ties the stored trap to the second list row and finds it again after OK has
  // saved the note.
  const auto sequence = static_cast<std::int32_t>(db().insertReturningKey(
      "INSERT INTO EventTrap (EnterpriseOid, GenericTrap, SpecificTrap, EventTime, Source, "
      "EventNotes) VALUES (?, 6, 5, 100, '10.0.0.1', 'Vault link checked by Dana.')",
      "SequenceNumber", {testing::kAcmeOid}));
  traps::TrapCaches caches(db());
  traps::TrapInfo acme{.EnterpriseOid = testing::kAcmeOid, .SpecificTrapID = 5};
  caches.ResolveTrap(acme);
  testing::ListRows rows;
  // The first row has no trap name, just an OID ending in the trap number, and no note. The second
  // is the stored trap with its note. Their icon numbers, 2 and 12, are expected to read as Minor
  // and Critical.
  rows.rows = {
      {"2026-12-14 18:30:00", "gw0", "1.3.6.1.4.1.4242.7", "", sequence - 1, 2, "10.0.0.9", 6, "",
       ""},
      {"2026-12-14 18:33:02", "vault-gw", "acmeLinkFail", "ifIndex = 3, ifDescr = uplink", sequence,
       12, "10.0.0.1", 6, "The link to the vault failed.", "Vault link checked by Dana."}};
  int disabled = 0;
  auto* detail = new FrmTrapDetail(db(), caches, h_.prompt, [&] { ++disabled; });
  // The window deletes itself after closing, so the test never does; the QPointer turns null when
  // that has happened.
  QPointer<FrmTrapDetail> alive(detail);
  detail->logic().LVItem = &rows;
  // List positions count from 1 here, so 2 is the last row, which is why Next is disabled and
  // Previous is not.
  detail->logic().lvIndex = 2;
  detail->show();
  FormDriver form(*detail);
  EXPECT_EQ(form.caption(), "Trap Detail");
  EXPECT_EQ(form.text("lblDateTimeCaption"), "Date & Time:");
  EXPECT_EQ(form.text("lblSeverity"), "Critical");
  EXPECT_EQ(form.text("lblEnterprise"), "acme (1.3.6.1.4.1.99999)");
  EXPECT_EQ(form.text("lblTrapID"), "acmeLinkFail (5)");
  EXPECT_EQ(form.control<QPlainTextEdit>("txtUserNotes").toPlainText().toStdString(),
            "Vault link checked by Dana.");
  EXPECT_TRUE(form.control<QPushButton>("cmdPrevious").isEnabled());
  EXPECT_FALSE(form.control<QPushButton>("cmdNext").isEnabled());
  // Showing the window selects the displayed row alone and switches multiple selection off in the
  // calling list until the window closes.
  EXPECT_EQ(rows.selected, std::vector<int>{2});
  EXPECT_FALSE(rows.multiSelect);
  EXPECT_GE(disabled, 1);
  ui::testing::SaveScreenshot(*detail, "KxConsole");

  form.click("cmdPrevious");
  // For a trap without a name the enterprise is the bare OID with its last number dropped:
  // 1.3.6.1.4.1.4242.7 becomes 1.3.6.1.4.1.4242.
  EXPECT_EQ(form.text("lblEnterprise"), "1.3.6.1.4.1.4242");
  EXPECT_EQ(form.text("lblSeverity"), "Minor");
  EXPECT_FALSE(form.control<QPushButton>("cmdPrevious").isEnabled());
  form.click("cmdNext");
  form.control<QPlainTextEdit>("txtUserNotes").setPlainText(QString(140, QChar('n')));
  // The limit of 128 holds for text set by code too, not just for typed keys.
  EXPECT_EQ(form.control<QPlainTextEdit>("txtUserNotes").toPlainText().size(), 128);
  // An apostrophe, a dash and accented letters, to show that the note reaches the database and
  // comes back unaltered.
  form.control<QPlainTextEdit>("txtUserNotes").setPlainText("Dana's check: ok – vérifié");
  form.click("cmdOK");
  // Deferred deletions normally wait for an event loop, and none is running here, so they are
  // delivered by hand before the pointer is checked.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(alive.isNull());
  EXPECT_TRUE(rows.multiSelect);
  EXPECT_EQ(db().queryOne("SELECT EventNotes FROM EventTrap WHERE SequenceNumber = ?", {sequence})
                ->text(0),
            "Dana's check: ok – vérifié");
  // One note replaced another, so the row keeps its icon.
  EXPECT_EQ(rows.rows[1].icon, 12);

  // Another console window activated: closed, nothing saved.
  auto* again = new FrmTrapDetail(db(), caches, h_.prompt, [] {});
  QPointer<FrmTrapDetail> open(again);
  again->logic().LVItem = &rows;
  again->logic().lvIndex = 2;
  again->show();
  EXPECT_FALSE(rows.multiSelect);
  FormDriver(*again).control<QPlainTextEdit>("txtUserNotes").setPlainText("not saved");
  again->Form_Deactivate();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(open.isNull());
  EXPECT_TRUE(rows.multiSelect);
  // Still the note that the first window saved with OK.
  EXPECT_EQ(rows.rows[1].notes, "Dana's check: ok – vérifié");
  h_.prompt.verify();
}

// A TEST_P body runs only when its suite is instantiated, so a further suite would need a line of
// its own.
CVD_DB_TEST_ON_ALL_ENGINES(CriteriaDialogsTest);

}  // namespace
}  // namespace cvd::console
