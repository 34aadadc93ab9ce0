// The alert list and its dialogs on screen, on each database engine: an alert with every kind
// of action added through the dialogs, a cell switched from its picture only, the reload flag
// raised by every way of closing after a change, and the pictures of the three windows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTabBar>
#include <QTreeWidget>
#include <fstream>

#include "console/alerts/alert_windows.h"
#include "console/alerts/frm_actions.h"
#include "console/alerts/frm_alert_cnfg.h"
#include "db/testing/db_test.h"
#include "testsupport/temp_dir.h"
#include "ui/testing/form_driver.h"
#include "ui/testing/screenshot.h"
#include "ui/testing/window_harness.h"
#include "ui/widgets/beep.h"

namespace cvd::alerts {
namespace {

using ui::testing::FormDriver;

// Reads what stands in the box of a combo, whether it was typed or picked from the list.
std::string Text(FormDriver& form, const char* combo) {
  return form.control<QComboBox>(combo).currentText().toStdString();
}
// Puts text into the box without picking or adding a list entry, as typing would. It has an effect
// only on an editable combo.
void Enter(FormDriver& form, const char* combo, const char* text) {
  form.control<QComboBox>(combo).setEditText(text);
}

// A press of `button` on the list's cell (row, column): on its picture, or on its far end.
void Press(QDialog& list, int row, int column, bool onPicture,
           Qt::MouseButton button = Qt::LeftButton) {
  // The event goes straight to the viewport, in whose coordinates visualRect answers. sendEvent
  // returns after the press has been handled, so an action dialog it opens has been answered and
  // closed by the time Press returns.
  auto& tree = FormDriver(list).control<QTreeWidget>("lvAlerts");
  const QRect cell = tree.visualRect(tree.model()->index(row, column));
  // Twelve pixels from the left edge falls on the picture, and three from the right edge lies
  // beyond it, beside or past the text.
  const QPoint at = onPicture ? QPoint(cell.left() + 12, cell.center().y())
                              : QPoint(cell.right() - 3, cell.center().y());
  QMouseEvent press(QEvent::MouseButtonPress, at, tree.viewport()->mapToGlobal(at), button, button,
                    Qt::NoModifier);
  QApplication::sendEvent(tree.viewport(), &press);
}

// Gives a row as the user reads it: the description, then Yes or No for Beep, Email, Message and
// Custom.
std::vector<std::string> Cells(QDialog& list, int row) {
  auto& tree = FormDriver(list).control<QTreeWidget>("lvAlerts");
  std::vector<std::string> cells;
  for (int column = 0; column < 5; ++column)
    cells.push_back(tree.topLevelItem(row)->text(column).toStdString());
  return cells;
}

class AlertWindowsTest : public db::testing::DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    // A skip in the base SetUp leaves only that function, so it has to be asked for here before
    // db() is used.
    if (IsSkipped()) return;
    // The key has to exist beforehand because the writer opens existing keys and creates none; the
    // starting 0 lets a test tell a raised flag from an untouched one.
    h_.registry.set(reg::Hive::LocalMachine, kManagerKey, "KxActionUpdate", reg::Value::Dword(0));
    // The caches need the connection, which is there only after the base SetUp, hence an optional
    // filled here and not a plain member.
    caches_.emplace(db());
  }
  void TearDown() override {
    h_.dialogs.verify();
    h_.prompt.verify();
    DatabaseTest::TearDown();
  }
  // Each call makes a new window over the same database, registry and state_, so a change made in
  // one list is still known to the next unless the test resets state_.
  std::unique_ptr<FrmAlerts> List() {
    return MakeAlertList({h_.services(), db(), *caches_,
                          [] {
                            return mail::MailAccount{"ops@example.net", "mail.example.net"};
                          }},
                         state_, RegistryDwordWriter(h_.registry.registry()));
  }
  // A missing value or one of another type gives 99, so it can be mistaken for neither the lowered
  // 0 nor the raised 1.
  std::uint32_t Flag() {
    auto value = h_.registry.get(reg::Hive::LocalMachine, kManagerKey, "KxActionUpdate");
    return value && value->dword() ? *value->dword() : 99;
  }
  // Stores an alert without going through the dialogs. Every alert made here asks for the same
  // criteria, and FindOrInsertCriteria lets them share one row.
  std::int32_t AddStoredAlert(const std::string& name, AlertActions actions) {
    const std::int32_t trap =
        FindOrInsertCriteria(db(), {.sourceAgent = "10.0.0.9", .genericTrap = 3});
    return CreateAlert(db(), name, trap, actions);
  }

  ui::testing::WindowHarness h_;
  std::optional<traps::TrapCaches> caches_;
  AlertListState state_;
};

TEST_P(AlertWindowsTest, AnAlertWithEveryActionKindIsAddedThroughTheDialogs) {
  // An alert is stored first so that the one added through the dialogs becomes row 1 and has to be
  // appended to a list that already has content.
  AddStoredAlert("Link up on the router", {.beepId = SaveBeepAction(db(), {"one", 1, 1, 0, 440})});
  auto list = List();
  // The dialogs nest: a click in this handler opens the configuration dialog, whose clicks open
  // the action dialogs. Expectations are therefore queued in the order of opening, while the
  // handlers finish in the reverse order.
  h_.dialogs.expect("frmAlerts", [](QDialog& shown) {
    FormDriver form(shown);
    EXPECT_EQ(form.caption(), "Alerts");
    // The help text's carriage return breaks the line.
    EXPECT_EQ(form.text("lblHelp"),
              "Proactive notification of Traps meeting a certain criteria can be configured.\n"
              "Notifications include a combination of Beep, Email, Messages or any other Custom "
              "Action.");
    // The click comes back only after the configuration dialog and its four action dialogs have
    // closed, so the new row can be read on the next line.
    form.click("cmdAdd");
    EXPECT_EQ(Cells(shown, 1),
              (std::vector<std::string>{"Link down anywhere", "Yes", "Yes", "Yes", "Yes"}));
    ui::testing::SaveScreenshot(shown, "KxConsole");
    form.click("cmdOK");
  });
  h_.dialogs.expect("frmAlertCnfg", [](QDialog& shown) {
    FormDriver form(shown);
    EXPECT_EQ(form.caption(), "Alert Configuration");
    EXPECT_EQ(form.text("txtSource"), "-All-");
    EXPECT_EQ(form.text("cboGeneric"), "enterpriseSpecific");
    form.type("txtAlertDesc", "Link down anywhere");
    form.choose("cboGeneric", "linkDown");
    form.type("txtVarBinds", "ifIndex");
    // The order of these clicks fixes the order of the four frmActions expectations below. Each
    // tick opens the dialog for its own kind before the next box is clicked.
    for (const char* box : {"chkBeep", "chkEmail", "chkMsg", "chkCustom"}) form.click(box);
    ui::testing::SaveScreenshot(shown, "KxConsole");
    form.click("cmdOK");
  });
  h_.dialogs.expect("frmActions", [](QDialog& shown) {
    FormDriver form(shown);
    EXPECT_EQ(form.caption(), "Configure Action");
    form.type("txtBeepDesc", "three short");
    form.type("txtBeepCount", "3");
    form.type("txtDuration", "1");
    form.type("txtDelay", "2");
    form.type("txtFreq", "800");
    ui::testing::SaveScreenshot(shown, "KxConsole");
    form.click("cmdOK");
  });
  h_.dialogs.expect("frmActions", [](QDialog& shown) {
    FormDriver form(shown);
    // A new e-mail action starts from the default mail account.
    EXPECT_EQ(Text(form, "cboSMTPServer"), "mail.example.net");
    EXPECT_EQ(Text(form, "cboEmailTo"), "ops@example.net");
    EXPECT_EQ(form.text("txtEmailFrom"), "Kestrion@mail.example.net");
    EXPECT_EQ(form.text("txtSubject"), "Kestrion");
    shown.setObjectName("frmActionsEmail");
    ui::testing::SaveScreenshot(shown, "KxConsole");
    form.click("cmdOK");
  });
  h_.dialogs.expect("frmActions", [](QDialog& shown) {
    FormDriver form(shown);
    Enter(form, "cboMsgDest", "noc-pc");
    shown.setObjectName("frmActionsMessage");
    ui::testing::SaveScreenshot(shown, "KxConsole");
    form.click("cmdOK");
  });
  h_.dialogs.expect("frmActions", [](QDialog& shown) {
    FormDriver form(shown);
    Enter(form, "cboCustom", "/opt/kx/notify --to \"night shift\"");
    shown.setObjectName("frmActionsCustom");
    ui::testing::SaveScreenshot(shown, "KxConsole");
    form.click("cmdOK");
  });
  h_.dialogs.run(*list);

  // Every join is an inner one, so a row comes back only if the alert has its criteria and a
  // stored action of all four kinds; one missing action would make the result empty.
  auto alert = db().queryOne(
      "SELECT d.GenericTrap, d.EventDescription, b.Frequency, e.Smtp_Server, e.Email_From, "
      "m.Destination, c.Custom_Action_File FROM Trap_Action_Group g "
      "JOIN Trap_Detail d ON d.Trap_Table_ID = g.Trap_ID "
      "JOIN Trap_Notification_Master n ON n.Trap_Group_ID = g.Trap_Group_ID "
      "JOIN Beep_Detail b ON b.Beep_ID = n.Beep_ID JOIN Email_Detail e ON e.Email_ID = n.Email_ID "
      "JOIN Message_Detail m ON m.Message_ID = n.Message_ID "
      "JOIN Custom_Action_Detail c ON c.Custom_Action_ID = n.Custom_ID "
      "WHERE g.Description = 'Link down anywhere'");
  ASSERT_TRUE(alert);
  // linkDown is generic trap 2 in SNMPv1, so the choice made by name in the combo has been stored
  // as its number.
  EXPECT_EQ(alert->int32(0), 2);
  EXPECT_EQ(alert->text(1), "ifIndex");
  EXPECT_EQ(alert->int32(2), 800);
  EXPECT_EQ(alert->text(3), "mail.example.net");
  EXPECT_EQ(alert->text(4), "Kestrion@mail.example.net");
  EXPECT_EQ(alert->text(5), "noc-pc");
  // The blank and the quotation marks must come through the dialog and the database unchanged,
  // since they hold the program's arguments together.
  EXPECT_EQ(alert->text(6), "/opt/kx/notify --to \"night shift\"");
  EXPECT_EQ(Flag(), 1u);
}

// A description of any length keeps the list at its first size: Description stays 113 pixels
// wide with the whole text in its tooltip, and every action cell, where actions are switched,
// lies inside the list with its heading and its text whole.
TEST_P(AlertWindowsTest, ALongDescriptionKeepsEveryActionInView) {
  std::string longest;
  while (longest.size() < 230) longest += "Power supply failed on the core router of building 7; ";
  // The loop appends whole sentences and overshoots; the cut brings the text to exactly 230
  // characters.
  longest.resize(230);
  // The short description comes first, so the long one is row 1 and the list has to cope with both
  // widths at once.
  AddStoredAlert("Link up", {});
  AddStoredAlert(longest, {.beepId = SaveBeepAction(db(), {"one", 1, 1, 0, 440})});
  auto list = List();
  h_.dialogs.expect("frmAlerts", [&](QDialog& shown) {
    auto& tree = FormDriver(shown).control<QTreeWidget>("lvAlerts");
    // Pending layout and resize events have to run first, otherwise the widths below would be
    // those from before the window settled.
    QApplication::processEvents();
    ASSERT_EQ(tree.topLevelItemCount(), 2);
    EXPECT_EQ(tree.header()->sectionSize(0), 113);
    EXPECT_EQ(tree.topLevelItem(1)->toolTip(0).toStdString(), longest);
    EXPECT_LT(shown.width(), 600);  // about its designed 442 pixels, not the text's width
    const int viewport = tree.viewport()->width();
    for (int column = 1; column < 5; ++column) {
      SCOPED_TRACE(column);
      const int width = tree.header()->sectionSize(column);
      // QTreeView makes sizeHintForColumn protected although it is public in QAbstractItemView, so
      // the call goes through the base class and still reaches the tree's own version.
      EXPECT_GE(width, static_cast<QAbstractItemView&>(tree).sizeHintForColumn(column));
      EXPECT_GE(width, tree.header()->sectionSizeHint(column));
      // A column is in view if it starts at 0 or later and its start plus its width stays within
      // the viewport. A list scrolled sideways would fail the first check, a column too wide the
      // second.
      EXPECT_GE(tree.header()->sectionViewportPosition(column), 0);
      EXPECT_LE(tree.header()->sectionViewportPosition(column) + width, viewport);
    }
    shown.setObjectName("frmAlerts-long");
    ui::testing::SaveScreenshot(shown, "KxConsole");
    shown.setObjectName("frmAlerts");
    FormDriver(shown).click("cmdOK");
  });
  h_.dialogs.run(*list);
}

TEST_P(AlertWindowsTest, ACellSwitchesFromItsPictureOnly) {
  AddStoredAlert("Bare", {});
  auto list = List();
  h_.dialogs.expect("frmAlerts", [](QDialog& shown) {
    // None of these three presses may open the action dialog. Only one frmActions expectation is
    // queued, and it is meant for the press on the picture further down.
    Press(shown, 0, 3, false);                  // the text beside the picture
    Press(shown, 0, 3, true, Qt::RightButton);  // another button
    Press(shown, 0, 0, true);                   // the description has no picture
    EXPECT_EQ(Cells(shown, 0), (std::vector<std::string>{"Bare", "No", "No", "No", "No"}));
    Press(shown, 0, 3, true);  // on: through the action dialog
    EXPECT_EQ(Cells(shown, 0), (std::vector<std::string>{"Bare", "No", "No", "Yes", "No"}));
    Press(shown, 0, 3, true);  // off: at once
    EXPECT_EQ(Cells(shown, 0), (std::vector<std::string>{"Bare", "No", "No", "No", "No"}));
    FormDriver(shown).click("cmdOK");
  });
  h_.dialogs.expect("frmActions", [](QDialog& shown) {
    FormDriver form(shown);
    Enter(form, "cboMsgDest", "ops-pc");
    form.click("cmdOK");
  });
  h_.dialogs.run(*list);
  // Switching off keeps the notification row and puts the no-action ID 1 in place of the stored
  // message's ID.
  EXPECT_EQ(db().queryOne("SELECT Message_ID FROM Trap_Notification_Master")->int32(0), 1);
  // The action ends as it began, switched off, yet the flag is raised: each switch counts as a
  // change, and the final state is not compared with the first.
  EXPECT_EQ(Flag(), 1u);
}

TEST_P(AlertWindowsTest, EveryWayOfClosingAfterAChangeRaisesTheReloadFlag) {
  const std::int32_t beep = SaveBeepAction(db(), {"one", 1, 1, 0, 440});
  // The flag starts at 0 in each case, so the expected number tells whether closing wrote to it.
  // The cases without a change show that closing alone is not enough.
  struct Case {
    const char* way;
    bool change;
    std::uint32_t flag;
  };
  const Case cases[] = {{"Close", true, 1},
                        {"close box", true, 1},
                        {"Esc", true, 1},
                        {"Close", false, 0},
                        {"close box", false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.way) + (c.change ? " after a change" : " without one"));
    // The list remembers a change beyond its own window, so without a fresh state the cases with
    // no change would still raise the flag left over from those before.
    state_ = {};
    h_.registry.set(reg::Hive::LocalMachine, kManagerKey, "KxActionUpdate", reg::Value::Dword(0));
    // The alert starts with a beep because clearing a tick needs no action dialog: a single press
    // on column 1 is a complete change.
    AddStoredAlert("With beep", {.beepId = beep});
    auto list = List();
    h_.dialogs.expect("frmAlerts", [&c](QDialog& shown) {
      if (c.change) Press(shown, 0, 1, true);
      if (std::string(c.way) == "Close") FormDriver(shown).click("cmdOK");
      if (std::string(c.way) == "close box") shown.close();
      if (std::string(c.way) == "Esc") {
        // QDialog turns Esc into reject, and its close event does the same, so both reach done
        // just as the button does.
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(&shown, &esc);
      }
      // The window must be gone before the handler returns; otherwise a way of closing that did
      // nothing would go unnoticed.
      EXPECT_FALSE(shown.isVisible());
    });
    h_.dialogs.run(*list);
    EXPECT_EQ(Flag(), c.flag);
    // The notification rows refer to the alerts and go first. Both tables are emptied so that the
    // next case's alert is row 0 again, where the press is aimed.
    db().execute("DELETE FROM Trap_Notification_Master");
    db().execute("DELETE FROM Trap_Action_Group");
  }
}

TEST_P(AlertWindowsTest, CancellingTheDialogsChangesNothing) {
  AddStoredAlert("Bare", {});
  auto list = List();
  h_.dialogs.expect("frmAlerts", [](QDialog& shown) {
    FormDriver form(shown);
    form.click("cmdEdit");  // nothing selected: nothing happens
    form.click("cmdAdd");
    // Column 2 is Email. The press opens the action dialog, which the handler below cancels, so
    // the cell has to read No again.
    Press(shown, 0, 2, true);
    EXPECT_EQ(Cells(shown, 0), (std::vector<std::string>{"Bare", "No", "No", "No", "No"}));
    form.click("cmdOK");
  });
  h_.dialogs.expect("frmAlertCnfg", [](QDialog& shown) {
    FormDriver form(shown);
    form.type("txtAlertDesc", "Never stored");
    form.click("cmdCancel");
  });
  h_.dialogs.expect("frmActions", [](QDialog& shown) { FormDriver(shown).click("cmdCancel"); });
  h_.dialogs.run(*list);
  EXPECT_EQ(db().queryOne("SELECT COUNT(*) FROM Trap_Action_Group")->int64(0), 1);
  // A cancelled action dialog must not leave an empty notification row behind for an alert that
  // had none.
  EXPECT_EQ(db().queryOne("SELECT COUNT(*) FROM Trap_Notification_Master")->int64(0), 0);
  EXPECT_EQ(Flag(), 0u);
}

// Edit opens the selected alert; a left double-click on a row opens that row, one on the empty
// part of the list or with another button opens nothing. OK of the dialog shows the edit in
// the row.
TEST_P(AlertWindowsTest, EditAndADoubleClickOpenTheSelectedAlert) {
  const std::int32_t beep = SaveBeepAction(db(), {"one", 1, 1, 0, 440});
  AddStoredAlert("First", {.beepId = beep});
  AddStoredAlert("Second", {});
  auto list = List();
  auto click = [](QDialog& shown, QPoint at, Qt::MouseButton button, int clicks) {
    FormDriver(shown).clickAt("lvAlerts", at, button, clicks);
  };
  // Two configuration dialogs are expected, First and then Second. A double-click that wrongly
  // opened one would use up the first expectation and show up as the wrong description there.
  h_.dialogs.expect("frmAlerts", [&](QDialog& shown) {
    auto& tree = FormDriver(shown).control<QTreeWidget>("lvAlerts");
    const QPoint second = tree.visualRect(tree.model()->index(1, 0)).center();  // no picture
    // Three pixels above the bottom edge lies well below the two rows, so this point belongs to
    // the list but to no alert.
    const QPoint empty(second.x(), tree.viewport()->height() - 3);
    FormDriver(shown).click("cmdEdit");  // nothing selected: nothing opens
    click(shown, second, Qt::RightButton, 2);
    click(shown, empty, Qt::LeftButton, 2);
    tree.setCurrentItem(tree.topLevelItem(0));
    FormDriver(shown).click("cmdEdit");
    // The row shows the new name as soon as Edit returns, without the list being opened again.
    EXPECT_EQ(Cells(shown, 0), (std::vector<std::string>{"First renamed", "Yes", "No", "No", "No"}));
    // First is still the current row here, so the double-click has to open the row under the
    // pointer, not the one selected before.
    click(shown, second, Qt::LeftButton, 2);
    FormDriver(shown).click("cmdOK");
  });
  h_.dialogs.expect("frmAlertCnfg", [](QDialog& shown) {
    FormDriver form(shown);
    EXPECT_EQ(form.text("txtAlertDesc"), "First");
    EXPECT_EQ(form.text("txtSource"), "10.0.0.9");
    form.type("txtAlertDesc", "First renamed");
    form.click("cmdOK");
  });
  h_.dialogs.expect("frmAlertCnfg", [](QDialog& shown) {
    EXPECT_EQ(FormDriver(shown).text("txtAlertDesc"), "Second");
    FormDriver(shown).click("cmdCancel");
  });
  h_.dialogs.run(*list);
  EXPECT_EQ(db().queryOne("SELECT COUNT(*) FROM Trap_Action_Group WHERE Description = 'First "
                          "renamed'")
                ->int64(0),
            1);
  EXPECT_EQ(Flag(), 1u);
}

// The action dialog on screen by itself, active, with the given tabs.
class ActionDialogKeysTest : public AlertWindowsTest {
 protected:
  // The dialog is shown without running its own loop, so the test can send keys and look at it in
  // between. It has to be the active window, because a widget reports focus only inside one. There
  // is no default mail account here.
  std::unique_ptr<FrmActions> Dialog(const std::vector<ActionTab>& tabs) {
    auto dialog = std::make_unique<FrmActions>(
        h_.services(), db(), [] { return std::optional<mail::MailAccount>(); }, tabs);
    dialog->show();
    dialog->activateWindow();
    QApplication::processEvents();
    EXPECT_TRUE(dialog->isActiveWindow());
    return dialog;
  }
  // The text box of a field: the field, or the box of an editable list.
  static QWidget& KeyTarget(QWidget& field) {
    // An editable combo keeps its text in an inner line edit. Every other widget, including a
    // combo that cannot be edited, is returned as it is.
    auto* combo = qobject_cast<QComboBox*>(&field);
    return combo && combo->lineEdit() ? *combo->lineEdit() : field;
  }
  // A key as the keyboard delivers it: to the field with the focus, an editable list itself.
  static void Key(QWidget& field, int key, const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(&field, &press);
  }
  // Works for a line edit or an editable combo only: for another widget the cast gives null, and
  // it is dereferenced unchecked.
  static QLineEdit& Box(QWidget& field) { return *qobject_cast<QLineEdit*>(&KeyTarget(field)); }
  static std::string FieldText(QWidget& field) { return Box(field).text().toStdString(); }
  // The tab bar changes tabs on the press, so no release follows. The point is the middle of the
  // tab in the bar's own coordinates.
  static void ClickTab(QDialog& dialog, int index) {
    auto& tabs = FormDriver(dialog).control<QTabBar>("tabActions");
    const QPoint at = tabs.tabRect(index).center();
    QMouseEvent press(QEvent::MouseButtonPress, at, tabs.mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&tabs, &press);
  }
};

// Counts, durations, delays and frequencies take digits and Backspace, and ring the bell for
// anything else; the e-mail, message and program fields drop the apostrophe without a sound;
// the beep description takes every character.
TEST_P(ActionDialogKeysTest, FieldsTakeOnlyTheCharactersTheyAllow) {
  // All four kinds are opened together so that one dialog serves every field. Keys are sent to the
  // fields directly, so the tabs need not be brought to the front.
  auto dialog = Dialog({{ActionKind::Beep, 1}, {ActionKind::Email, 1}, {ActionKind::Message, 1},
                        {ActionKind::Custom, 1}});
  FormDriver form(*dialog);
  int rings = 0;
  ui::BeepListener bell([&] { ++rings; });
  for (const char* name : {"txtBeepCount", "txtDuration", "txtDelay", "txtFreq"}) {
    SCOPED_TRACE(name);
    auto& field = form.control<QLineEdit>(name);
    field.setText("4");
    // The count is cleared after setText, so it covers only the keys sent below.
    rings = 0;
    Key(field, Qt::Key_7, "7");
    Key(field, Qt::Key_A, "a");
    Key(field, Qt::Key_Apostrophe, "'");
    Key(field, Qt::Key_Minus, "-");
    // Starting from 4, the 7 is taken and gives 47, while the letter, the apostrophe and the minus
    // sign are dropped with one ring each. Backspace then takes the 7 away, and the count stays at
    // 3.
    EXPECT_EQ(FieldText(field), "47");
    EXPECT_EQ(rings, 3);
    Key(field, Qt::Key_Backspace, "\b");
    EXPECT_EQ(FieldText(field), "4");
    EXPECT_EQ(rings, 3);
  }
  rings = 0;
  for (const char* name : {"cboEmailTo", "txtSubject", "txtEmailFrom", "cboSMTPServer",
                           "cboMsgDest", "cboCustom", "txtBeepDesc"}) {
    SCOPED_TRACE(name);
    // The names belong to both line edits and combos, so the field is fetched as a plain widget
    // and Box finds the text inside it.
    auto& field = form.control<QWidget>(name);
    Box(field).setText("O");
    Key(field, Qt::Key_Apostrophe, "'");
    Key(field, Qt::Key_B, "b");
    // From O, an apostrophe and a b, most of these fields keep Ob. The b shows that dropping the
    // apostrophe does not stop the keys that follow.
    EXPECT_EQ(FieldText(field), std::string(name) == "txtBeepDesc" ? "O'b" : "Ob");
  }
  EXPECT_EQ(rings, 0);
}

// Down and Up move the focus through the beep and e-mail fields in their own order (the
// e-mail panel's differs from its top-to-bottom order); each field's help line shows while it
// has the focus.
TEST_P(ActionDialogKeysTest, ArrowsMoveTheFocusAndTheHelpLineFollowsIt) {
  auto dialog = Dialog({{ActionKind::Beep, 1}, {ActionKind::Email, 1}});
  FormDriver form(*dialog);
  // Each entry is one step: the field that has the focus, the key, and the field and help line
  // expected afterwards. The order is part of the rule being tested.
  struct Case {
    const char* field;
    int key;
    const char* focused;  // after the key
    const char* help;     // of `focused`, in the panel's help label
  };
  // The walk goes down to the last field and back up. At either end the key leaves the focus where
  // it is: Down in txtFreq stays there, and so does Up in txtBeepDesc.
  const Case beep[] = {
      {"txtBeepDesc", Qt::Key_Down, "txtBeepCount",
       "Specify the number of times beep should be generated."},
      {"txtBeepCount", Qt::Key_Down, "txtDuration",
       "Specifies the duration, in seconds, of the sound."},
      {"txtDuration", Qt::Key_Down, "txtDelay", "Specify delay between two beeps in seconds."},
      {"txtDelay", Qt::Key_Down, "txtFreq", "Specifies the frequency, in hertz, of the sound."},
      {"txtFreq", Qt::Key_Down, "txtFreq", "Specifies the frequency, in hertz, of the sound."},
      {"txtFreq", Qt::Key_Up, "txtDelay", "Specify delay between two beeps in seconds."},
      {"txtDelay", Qt::Key_Up, "txtDuration", "Specifies the duration, in seconds, of the sound."},
      {"txtDuration", Qt::Key_Up, "txtBeepCount",
       "Specify the number of times beep should be generated."},
      {"txtBeepCount", Qt::Key_Up, "txtBeepDesc",
       "Enter a brief description for the beep configuration."},
      {"txtBeepDesc", Qt::Key_Up, "txtBeepDesc",
       "Enter a brief description for the beep configuration."},
  };
  // The e-mail fields run server, recipient, sender, subject. As in the beep table, Down in the
  // last one does not wrap round to the first.
  const Case mail[] = {
      {"cboSMTPServer", Qt::Key_Down, "cboEmailTo",
       "Specify the Email address to where notification should send."},
      {"cboEmailTo", Qt::Key_Down, "txtEmailFrom",
       "Specify the Email address from where notifications should be send."},
      {"txtEmailFrom", Qt::Key_Down, "txtSubject", "Specify subject for EMail message."},
      {"txtSubject", Qt::Key_Down, "txtSubject", "Specify subject for EMail message."},
      {"txtSubject", Qt::Key_Up, "txtEmailFrom",
       "Specify the Email address from where notifications should be send."},
      {"txtEmailFrom", Qt::Key_Up, "cboEmailTo",
       "Specify the Email address to where notification should send."},
      {"cboEmailTo", Qt::Key_Up, "cboSMTPServer", "Specify the SMTP server for outgoing mails."},
  };
  // The parameter is generic because the tables differ in length, ten steps and seven; taken by
  // reference, each keeps its array type and can be looped over.
  auto walk = [&](const auto& cases, const char* helpLabel) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.field) + (c.key == Qt::Key_Down ? " Down" : " Up"));
      auto& field = form.control<QWidget>(c.field);
      // The focus is set for each step instead of being carried over, so one wrong move does not
      // make all the later steps fail with it.
      field.setFocus();
      Key(field, c.key);
      EXPECT_TRUE(form.control<QWidget>(c.focused).hasFocus());
      EXPECT_EQ(form.text(helpLabel), c.help);
    }
  };
  // Before any key is sent, the dialog has already put the focus into the first beep field and
  // shown its help.
  EXPECT_TRUE(form.control<QWidget>("txtBeepDesc").hasFocus());
  EXPECT_EQ(form.text("lblBeepHelp"), "Enter a brief description for the beep configuration.");
  walk(beep, "lblBeepHelp");
  ClickTab(*dialog, 1);
  // The e-mail tab starts on the recipient, not on the server that comes first in the arrow order.
  EXPECT_TRUE(form.control<QWidget>("cboEmailTo").hasFocus());
  EXPECT_EQ(form.text("lblEmailHelp"),
            "Specify the Email address to where notification should send.");
  form.control<QWidget>("cboSMTPServer").setFocus();
  walk(mail, "lblEmailHelp");
}

// The help line keeps its height whichever field it describes (one line or two), so the fields
// below it stay where they are and a click meant for one does not land on another.
TEST_P(ActionDialogKeysTest, TheFieldsStayPutAsTheHelpLineChanges) {
  auto dialog = Dialog({{ActionKind::Beep, 1}, {ActionKind::Email, 1}});
  dialog->show();
  FormDriver form(*dialog);
  ClickTab(*dialog, 1);
  // The recipient's combo is the one measured; if the help line grew or shrank, its distance from
  // the top of the dialog would change.
  auto& to = form.control<QWidget>("cboEmailTo");
  // Events are processed before measuring because a changed help text moves the layout only once
  // the pending events have run. The position is taken relative to the dialog, so moving the
  // window would not matter.
  auto top = [&] {
    QApplication::processEvents();
    return to.mapTo(dialog.get(), QPoint(0, 0)).y();
  };
  const int first = top();
  // The tab opened with the focus on cboEmailTo, so its help line gave the first height. The loop
  // visits the three others and then comes back to it.
  for (const char* field : {"txtEmailFrom", "txtSubject", "cboSMTPServer", "cboEmailTo"}) {
    SCOPED_TRACE(field);
    form.control<QWidget>(field).setFocus();
    EXPECT_EQ(top(), first) << form.text("lblEmailHelp");
  }
}

// Browse puts the chosen program into the box; a cancelled file dialog puts the program an
// earlier Browse chose, or nothing on the first.
TEST_P(ActionDialogKeysTest, ACancelledBrowseGivesTheEarlierChoiceOrNothing) {
  cvd::testing::TempDir files;
  const std::string program = (files.path() / "notify").string();
  // The file has to exist, or the file dialog would not accept it as the choice.
  std::ofstream(program) << "#!/bin/sh\n";
  auto dialog = Dialog({{ActionKind::Custom, 1}});
  FormDriver form(*dialog);
  // The typed text shows what Cancel does: the box ends up empty because no earlier choice exists,
  // and does not keep what was typed.
  Enter(form, "cboCustom", "/opt/kx/typed");
  h_.dialogs.expect("cmndlg", [](QDialog& files) { files.reject(); });
  form.click("cmdBrowse");
  EXPECT_EQ(Text(form, "cboCustom"), "");
  h_.dialogs.expect("cmndlg", [&](QDialog& files) {
    // QFileDialog has its own selectFile, hence the cast, but declares accept protected; calling
    // it through the QDialog reference reaches the same virtual function.
    auto& chooser = static_cast<QFileDialog&>(files);
    chooser.selectFile(QString::fromStdString(program));
    files.accept();  // QFileDialog's own accept, through the dialog
  });
  form.click("cmdBrowse");
  EXPECT_EQ(Text(form, "cboCustom"), program);
  // Other text is typed over the chosen program, so finding the program again after the cancel
  // proves it was put back and not merely left alone.
  Enter(form, "cboCustom", "/opt/kx/typed");
  h_.dialogs.expect("cmndlg", [](QDialog& files) { files.reject(); });
  form.click("cmdBrowse");
  EXPECT_EQ(Text(form, "cboCustom"), program);
}

// Enter in a field presses OK; Esc cancels.
TEST_P(ActionDialogKeysTest, EnterPressesOkAndEscCancels) {
  // Return is the main key and Enter the one on the keypad, and both must press OK. Each case
  // fills only its one field, so the rest of the tab stays as the dialog loaded it.
  struct Case {
    ActionKind kind;
    const char* field;
    const char* text;
    int key;
    bool stored;
  } cases[] = {
      {ActionKind::Message, "cboMsgDest", "noc-pc", Qt::Key_Return, true},
      {ActionKind::Beep, "txtBeepDesc", "twice", Qt::Key_Enter, true},
      {ActionKind::Custom, "cboCustom", "/opt/kx/notify", Qt::Key_Escape, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    auto dialog = Dialog({{c.kind, 1}});
    FormDriver form(*dialog);
    auto& field = form.control<QWidget>(c.field);
    Box(field).setText(c.text);
    Key(field, c.key);
    EXPECT_FALSE(dialog->isVisible());
    // The dialog disappears in all three cases, so visibility alone would not tell OK from Cancel;
    // the cancel mark does.
    EXPECT_EQ(dialog->logic().bCancel, !c.stored);
  }
  EXPECT_EQ(db().queryOne("SELECT COUNT(*) FROM Message_Detail WHERE Destination = 'noc-pc'")
                ->int64(0),
            1);
  // Only IDs above 1 are counted, because the blank no-action row is always in the table.
  EXPECT_EQ(
      db().queryOne("SELECT COUNT(*) FROM Custom_Action_Detail WHERE Custom_Action_ID > 1")->int64(0),
      0);
}

// The key tests derive from the window fixture but form a separate suite: they need their own
// instantiation, and the inherited fixture's tests are not repeated under it.
CVD_DB_TEST_ON_ALL_ENGINES(AlertWindowsTest);
CVD_DB_TEST_ON_ALL_ENGINES(ActionDialogKeysTest);

}  // namespace
}  // namespace cvd::alerts
