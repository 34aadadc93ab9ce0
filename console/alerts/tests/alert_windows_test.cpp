// The alert list and its dialogs on screen, on each database engine: an alert with every kind
// of action added through the dialogs, a cell switched from its picture only, the reload flag
// raised by every way of closing after a change, and the pictures of the three windows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTreeWidget>

#include "console/alerts/alert_windows.h"
#include "console/alerts/frm_alert_cnfg.h"
#include "db/testing/db_test.h"
#include "ui/testing/form_driver.h"
#include "ui/testing/screenshot.h"
#include "ui/testing/window_harness.h"

namespace cvd::alerts {
namespace {

using ui::testing::FormDriver;

std::string Text(FormDriver& form, const char* combo) {
  return form.control<QComboBox>(combo).currentText().toStdString();
}
void Enter(FormDriver& form, const char* combo, const char* text) {
  form.control<QComboBox>(combo).setEditText(text);
}

// A press of `button` on the list's cell (row, column): on its picture, or on its far end.
void Press(QDialog& list, int row, int column, bool onPicture,
           Qt::MouseButton button = Qt::LeftButton) {
  auto& tree = FormDriver(list).control<QTreeWidget>("lvAlerts");
  const QRect cell = tree.visualRect(tree.model()->index(row, column));
  const QPoint at = onPicture ? QPoint(cell.left() + 12, cell.center().y())
                              : QPoint(cell.right() - 3, cell.center().y());
  QMouseEvent press(QEvent::MouseButtonPress, at, tree.viewport()->mapToGlobal(at), button, button,
                    Qt::NoModifier);
  QApplication::sendEvent(tree.viewport(), &press);
}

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
    if (IsSkipped()) return;
    h_.registry.set(reg::Hive::LocalMachine, kManagerKey, "KxActionUpdate", reg::Value::Dword(0));
    caches_.emplace(db());
  }
  void TearDown() override {
    h_.dialogs.verify();
    h_.prompt.verify();
    DatabaseTest::TearDown();
  }
  std::unique_ptr<FrmAlerts> List() {
    return MakeAlertList({h_.services(), db(), *caches_,
                          [] {
                            return mail::MailAccount{"ops@example.net", "mail.example.net"};
                          }},
                         state_, RegistryDwordWriter(h_.registry.registry()));
  }
  std::uint32_t Flag() {
    auto value = h_.registry.get(reg::Hive::LocalMachine, kManagerKey, "KxActionUpdate");
    return value && value->dword() ? *value->dword() : 99;
  }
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
  AddStoredAlert("Link up on the router", {.beepId = SaveBeepAction(db(), {"one", 1, 1, 0, 440})});
  auto list = List();
  h_.dialogs.expect("frmAlerts", [](QDialog& shown) {
    FormDriver form(shown);
    EXPECT_EQ(form.caption(), "Alerts");
    // The help text's carriage return breaks the line.
    EXPECT_EQ(form.text("lblHelp"),
              "Proactive notification of Traps meeting a certain criteria can be configured.\n"
              "Notifications include a combination of Beep, Email, Messages or any other Custom "
              "Action.");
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
  EXPECT_EQ(alert->int32(0), 2);
  EXPECT_EQ(alert->text(1), "ifIndex");
  EXPECT_EQ(alert->int32(2), 800);
  EXPECT_EQ(alert->text(3), "mail.example.net");
  EXPECT_EQ(alert->text(4), "Kestrion@mail.example.net");
  EXPECT_EQ(alert->text(5), "noc-pc");
  EXPECT_EQ(alert->text(6), "/opt/kx/notify --to \"night shift\"");
  EXPECT_EQ(Flag(), 1u);
}

TEST_P(AlertWindowsTest, ACellSwitchesFromItsPictureOnly) {
  AddStoredAlert("Bare", {});
  auto list = List();
  h_.dialogs.expect("frmAlerts", [](QDialog& shown) {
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
  EXPECT_EQ(db().queryOne("SELECT Message_ID FROM Trap_Notification_Master")->int32(0), 1);
  EXPECT_EQ(Flag(), 1u);
}

TEST_P(AlertWindowsTest, EveryWayOfClosingAfterAChangeRaisesTheReloadFlag) {
  const std::int32_t beep = SaveBeepAction(db(), {"one", 1, 1, 0, 440});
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
    state_ = {};
    h_.registry.set(reg::Hive::LocalMachine, kManagerKey, "KxActionUpdate", reg::Value::Dword(0));
    AddStoredAlert("With beep", {.beepId = beep});
    auto list = List();
    h_.dialogs.expect("frmAlerts", [&c](QDialog& shown) {
      if (c.change) Press(shown, 0, 1, true);
      if (std::string(c.way) == "Close") FormDriver(shown).click("cmdOK");
      if (std::string(c.way) == "close box") shown.close();
      if (std::string(c.way) == "Esc") {
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(&shown, &esc);
      }
      EXPECT_FALSE(shown.isVisible());
    });
    h_.dialogs.run(*list);
    EXPECT_EQ(Flag(), c.flag);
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
  EXPECT_EQ(db().queryOne("SELECT COUNT(*) FROM Trap_Notification_Master")->int64(0), 0);
  EXPECT_EQ(Flag(), 0u);
}

CVD_DB_TEST_ON_ALL_ENGINES(AlertWindowsTest);

}  // namespace
}  // namespace cvd::alerts
