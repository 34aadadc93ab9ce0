// The console's windows on a seeded database: the main window with its group tree and
// computers, the group wizard from page 1 to Finish, and the maintenance dialog, each with
// its picture. What the windows do in every case is in the logic's tests.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTreeView>
#include <QTreeWidget>

#include "suite/console/frm_compact_db.h"
#include "suite/console/frm_create_group.h"
#include "suite/console/frm_main.h"
#include "suite/console/frm_net_access_sel.h"
#include "suite/console/tests/console_fixture.h"
#include "testsupport/wait_for.h"
#include "ui/doubles/manual_clock.h"
#include "ui/doubles/manual_timers.h"
#include "ui/doubles/recording_launcher.h"
#include "ui/doubles/scripted_prompt.h"
#include "ui/testing/form_driver.h"
#include "ui/testing/screenshot.h"
#include "ui/testing/scripted_dialogs.h"

namespace cvd::suite {
namespace {

using ui::Icon;
using ui::testing::FormDriver;

constexpr const char* kTitle = "Corvida Management Console";

class WindowsTest : public testing::ConsoleDatabaseTest {
 protected:
  ui::Services services() { return {prompt_, dialogs_, timers_, clock_, launcher_}; }

  std::unique_ptr<FrmMain> openMain(bool autoDiscover = false) {
    SiblingProducts products;
    products.marlowen = {"/opt/marlowen/QWConsole.exe"};
    auto window = std::make_unique<FrmMain>(
        services(),
        ConsoleWorld{registry.registry(), util, products, [this] { return source().connect(); }},
        source().connect(), autoDiscover);
    window->show();
    window->myFormActivate();
    // The network update of the first activation writes on the library's own connection;
    // it ends before the test looks, so the list is read again once it has.
    window->logic().releaseThreads([] {});
    return window;
  }

  ui::testing::ScriptedPrompt prompt_;
  ui::testing::ScriptedDialogs dialogs_;
  ui::testing::ManualTimers timers_;
  ui::testing::ManualClock clock_;
  ui::testing::RecordingLauncher launcher_;
};

std::vector<std::string> TreeTexts(QTreeWidget& tree) {
  std::vector<std::string> texts;
  QTreeWidgetItem* root = tree.topLevelItem(0);
  if (!root) return texts;
  texts.push_back(root->text(0).toStdString());
  for (int i = 0; i < root->childCount(); ++i)
    texts.push_back(root->child(i)->text(0).toStdString());
  return texts;
}

TEST_P(WindowsTest, TheMainWindowShowsGroupsAndComputers) {
  db().execute(
      "INSERT INTO System_Group_Master (Group_Name, Description, Auto) VALUES ('SALES', "
      "'Enterprise Domain', 1)");
  db().execute(
      "INSERT INTO System_Group_Detail (Group_Name, OS_Type, IP_Subnet, Domain) VALUES ('SALES', "
      "0, '', 'SALES')");
  auto window = openMain();
  FormDriver form(*window);
  EXPECT_EQ(window->objectName(), "frmMain");
  EXPECT_EQ(form.caption(), "Corvida Management Console ");
  auto& tree = form.control<QTreeWidget>("tvTreeView");
  EXPECT_EQ(TreeTexts(tree), (std::vector<std::string>{"Computers", "Mail servers", "SALES"}));
  // The event manager's entries appear; the others stay hidden.
  EXPECT_TRUE(window->findChild<QAction*>("mnuToolsTrackEvents")->isVisible());
  EXPECT_TRUE(window->findChild<QAction*>("tbMarlowen")->isVisible());
  EXPECT_FALSE(window->findChild<QAction*>("mnuToolsBelvanto")->isVisible());
  EXPECT_FALSE(window->findChild<QAction*>("tbExplorer")->isVisible());

  // A group's members under its description, then every computer again.
  emit tree.itemClicked(tree.topLevelItem(0)->child(0), 0);
  EXPECT_EQ(form.text("lblTitle_1"), " Mail servers - mine");
  auto& list = form.control<QTreeView>("lvListView");
  EXPECT_EQ(list.model()->rowCount(), 2);
  EXPECT_EQ(form.text("sbPanel3"), "2 Systems");
  emit tree.itemClicked(tree.topLevelItem(0), 0);
  EXPECT_EQ(form.text("lblTitle_1"), " All computers");
  const int computers = list.model()->rowCount();
  EXPECT_GE(computers, 7);
  EXPECT_EQ(form.text("sbPanel1"), "Displaying Windows Systems");
  EXPECT_EQ(form.text("sbPanel2"), "Manual");
  EXPECT_EQ(form.text("sbPanel3"), std::to_string(computers) + " Systems");
  EXPECT_EQ(list.model()->headerData(3, Qt::Horizontal).toString(), "Agents");
  // Wide enough for every column in the picture.
  window->resize(1000, 460);
  ui::testing::SaveScreenshot(*window, "cvdConsole");

  // A launcher that cannot start its program says so.
  launcher_.failWith("/opt/marlowen/QWConsole.exe", 2);
  prompt_.expect({kTitle,
                  "Error encountered while trying to execute Marlowen for Windows.\rMake sure you "
                  "have Marlowen for Windows installed.",
                  Icon::Critical});
  window->findChild<QAction*>("tbMarlowen")->trigger();
  prompt_.verify();
}

TEST_P(WindowsTest, TheWizardMakesASubnetGroup) {
  InventoryTables tables(db());
  FrmCreateGroup wizard(services(), tables, {"Computers", "Mail servers"},
                        [this] { return util.populateManualGroups(); });
  wizard.show();
  FormDriver form(wizard);
  EXPECT_EQ(form.caption(), "Create Group");
  EXPECT_EQ(form.text("txtGroupDescription"), "-none-");
  EXPECT_FALSE(form.control<QPushButton>("cmdNext").isEnabled());
  form.type("txtGroupName", "Fifth floor");
  form.click("optType_1");
  ui::testing::SaveScreenshot(wizard, "cvdConsole");

  // A name that is taken is refused on Next.
  form.type("txtGroupName", "MAIL SERVERS");
  prompt_.expect({kTitle, "The group name you entered is not unique.", Icon::Warning});
  form.click("cmdNext");
  prompt_.verify();

  form.type("txtGroupName", "Fifth floor");
  form.click("cmdNext");
  EXPECT_FALSE(form.control<QPushButton>("cmdFinish").isEnabled());
  form.type("txtSubnet_0", "10");
  form.type("txtSubnet_1", "0");
  form.type("txtSubnet_2", "300");
  EXPECT_EQ(form.text("txtSubnet_2"), "255");
  form.type("txtSubnet_2", "5");
  EXPECT_TRUE(form.control<QPushButton>("cmdFinish").isEnabled());
  ui::testing::SaveScreenshot(wizard, "cvdConsole-subnet");
  prompt_.expect({kTitle,
                  "'Corvida Management Console' will now start populating the newly created "
                  "group.\rIf you have a large network this may take a few minutes.",
                  Icon::Information});
  prompt_.expect({kTitle, "Completed populating the newly created group.\rSelect 'OK' to view.",
                  Icon::Information});
  form.click("cmdFinish");
  prompt_.verify();
  EXPECT_FALSE(wizard.cancelled());
  EXPECT_EQ(
      rows("SELECT OS_Type, IP_Subnet FROM System_Group_Detail WHERE Group_Name = 'Fifth floor'"),
      std::set<std::string>{"0|10.0.5.0"});
  EXPECT_EQ(rows("SELECT System_Name FROM System_Group WHERE Group_Name = 'Fifth floor'"),
            (std::set<std::string>{"ALPHA", "BRAVO", "ECHO"}));
}

TEST_P(WindowsTest, TheMaintenanceDialogKeepsTheLimitAndCanBeCancelled) {
  CompactionHooks hooks;
  hooks.connect = [this] { return source().connect(); };
  {
    // Without the suite's key no limit can be kept: the box shows 0 and is locked.
    FrmCompactDB locked(services(), registry.registry(), {}, hooks, [this] { return &db(); });
    EXPECT_EQ(FormDriver(locked).text("txtSize"), "0");
    EXPECT_FALSE(locked.findChild<QWidget*>("txtSize")->isEnabled());
  }
  ASSERT_TRUE(registry.set(reg::Hive::LocalMachine, "SOFTWARE\\Halcyra\\Corvida", "LocalRootDir",
                           reg::Value::String("/opt/corvida")));
  FrmCompactDB dialog(services(), registry.registry(), {}, hooks, [this] { return &db(); });
  dialog.show();
  FormDriver form(dialog);
  EXPECT_EQ(form.caption(), "Database Maintenance");
  EXPECT_EQ(form.text("txtSize"), "500");
  EXPECT_EQ(form.text("lblCurSize").rfind("Current Database size: ", 0), 0u);
  EXPECT_TRUE(form.text("lblCurSize").ends_with(" MB"));
  EXPECT_EQ(form.text("lblInfo"), "Select 'Compact Now' to start compacting the Database");
  EXPECT_FALSE(form.control<QPushButton>("cmdSave").isEnabled());
  ui::testing::SaveScreenshot(dialog, "cvdConsole");
  form.type("txtSize", "750");
  form.click("cmdSave");
  EXPECT_EQ(registry.get(reg::Hive::LocalMachine, "SOFTWARE\\Halcyra\\Corvida", "MaxDBSize"),
            reg::Value::Dword(750));
  EXPECT_EQ(form.text("lblInfo"), "Configuration updated successfully");
  prompt_.expect({"Information",
                  "Compaction cannot take place if any Corvida component has an open Database "
                  "connection. Before proceeding please ensure Corvida components are "
                  "closed.\r\rDo you want to proceed?",
                  Icon::Information, ui::Buttons::OkCancel},
                 ui::Answer::Cancel);
  form.click("cmdCompact");
  prompt_.verify();
  EXPECT_EQ(form.text("lblInfo"), "Database compaction was cancelled");
  EXPECT_TRUE(form.control<QPushButton>("cmdCompact").isEnabled());
}

TEST_P(WindowsTest, AllDomainsAreAddedInTheBackgroundWhileTheWindowWorks) {
  auto window = openMain();
  dialogs_.expect("frmAddSystems", [](QDialog& dialog) {
    FormDriver form(dialog);
    EXPECT_EQ(form.caption(), "Add Computer(s)");
    form.click("optMultiple");
    form.click("cmdNext");
  });
  dialogs_.expect("frmAddGroup", [](QDialog& dialog) {
    FormDriver form(dialog);
    EXPECT_EQ(form.items("cboDomains"),
              (std::vector<std::string>{"---All---", "EMPTY", "LAB", "SALES"}));
    EXPECT_EQ(form.text("cboSysType"), "---All---");
    EXPECT_EQ(form.text("lblProgress"), "Status: Ready");
    ui::testing::SaveScreenshot(dialog, "cvdConsole");
    form.click("cmdAdd");
  });
  prompt_.expect({kTitle,
                  "Corvida Console will find Computers in the background while you can continue "
                  "working.You can safely close Corvida Console before the background "
                  "processing is complete but systems will not be added.\r\rWhen the background "
                  "processing is complete a notification message will pop up.",
                  Icon::Information});
  window->findChild<QAction*>("mnuOptionsAddSystems")->trigger();
  dialogs_.verify();
  prompt_.verify();

  // A second addition is refused while this one runs.
  dialogs_.expect("frmAddSystems", [](QDialog& dialog) {
    FormDriver form(dialog);
    form.click("optSubnet");
    form.click("cmdNext");
  });
  prompt_.expect({kTitle,
                  "You are already adding Computer(s) in the background.\rPlease wait for the "
                  "processing to complete.",
                  Icon::Warning});
  window->findChild<QAction*>("tbAddComputers")->trigger();
  dialogs_.verify();
  prompt_.verify();

  // The timer moves the addition on; between its ticks the window answers as usual.
  ui::Timer* timer = timers_.find("tmrAddDomains");
  ASSERT_NE(timer, nullptr);
  prompt_.expect({kTitle,
                  "Background processing and addition of Computers is complete.\rYou may want "
                  "to refresh your view and check the results.",
                  Icon::Information});
  for (int tick = 0; tick < 20 && timer->isRunning(); ++tick) {
    timers_.fire("tmrAddDomains");
    if (const CvdThread* thread = window->logic().domainAddition().thread()) {
      window->findChild<QAction*>("mnuViewRefresh")->trigger();
      ASSERT_TRUE(cvd::testing::WaitUntil([&] { return thread->exitCode() != win32::kStillActive; },
                                          std::chrono::seconds(60)));
    }
  }
  prompt_.verify();
  EXPECT_FALSE(timer->isRunning());
  window->findChild<QAction*>("mnuViewRefresh")->trigger();
  window->logic().releaseThreads([] {});
  auto& tree = FormDriver(*window).control<QTreeWidget>("tvTreeView");
  auto texts = TreeTexts(tree);
  std::sort(texts.begin(), texts.end());
  EXPECT_EQ(texts,
            (std::vector<std::string>{"Computers", "EMPTY", "LAB", "Mail servers", "SALES"}));
}

TEST_P(WindowsTest, AGroupIsEditedFromTheOptionsMenu) {
  auto window = openMain();
  dialogs_.expect("frmManualGroups", [](QDialog& dialog) {
    FormDriver form(dialog);
    EXPECT_EQ(form.caption(), "Edit Groups");
    ui::testing::SaveScreenshot(dialog, "cvdConsole");
    form.click("cmdEdit");
  });
  dialogs_.expect("frmEditGroup", [](QDialog& dialog) {
    FormDriver form(dialog);
    EXPECT_EQ(form.caption(), "Edit Group");
    EXPECT_EQ(form.text("lblInfo"), "Group: Mail servers");
    EXPECT_FALSE(form.control<QPushButton>("cmdSave").isEnabled());
    ui::testing::SaveScreenshot(dialog, "cvdConsole");
    form.click("cmdUndo");  // the first other computer joins
    form.click("cmdSave");
  });
  window->findChild<QAction*>("mnuOptionsEditGroup")->trigger();
  dialogs_.verify();
  FormDriver form(*window);
  EXPECT_EQ(form.text("lblTitle_1"), " Mail servers - mine");
  EXPECT_EQ(form.control<QTreeView>("lvListView").model()->rowCount(), 3);
}

TEST_P(WindowsTest, EnterOnAComputerShowsItsDetailsAndKeepsTheNewDescription) {
  auto window = openMain();
  auto& list = FormDriver(*window).control<QTreeView>("lvListView");
  list.setCurrentIndex(list.model()->index(0, 0));  // ALPHA, first by name
  dialogs_.expect("frmDetails", [](QDialog& dialog) {
    FormDriver form(dialog);
    EXPECT_EQ(form.text("freInfo"), "System: ALPHA");
    EXPECT_EQ(form.text("lblIPA"), "10.0.5.10");
    EXPECT_EQ(form.text("lblAgents"), "Tracking Changes & Events");
    EXPECT_FALSE(dialog.findChild<QWidget*>("freGroup")->isVisible());
    ui::testing::SaveScreenshot(dialog, "cvdConsole");
    dialog.findChild<QPlainTextEdit*>("txtDes")->setPlainText("Reception");
    form.click("cmdOK");
  });
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QCoreApplication::sendEvent(&list, &enter);
  dialogs_.verify();
  EXPECT_EQ(list.model()->index(0, 2).data().toString(), "Reception");
  EXPECT_EQ(rows("SELECT System_Description FROM System_Table WHERE System_Name = 'ALPHA'"),
            std::set<std::string>{"Reception"});
}

TEST_P(WindowsTest, TheModeIsAskedAtTheFirstStartAndChangedFromTheMenu) {
  const char* kSuite = "SOFTWARE\\Halcyra\\Corvida";
  ASSERT_TRUE(registry.set(reg::Hive::LocalMachine, kSuite, "LocalRootDir",
                           reg::Value::String("/opt/corvida")));
  {
    // The first start: no message, Auto Discover stored as offered.
    FrmNetAccessSel first(services(), util, false);
    FormDriver form(first);
    EXPECT_EQ(form.caption(), "Select 'Auto Discover' Mode");
    EXPECT_EQ(form.text("lblInfo"),
              "Select how Corvida Console should add Computers from your network. You can "
              "access and modify this setting anytime from\n[Options | Select 'Auto Discover' "
              "Mode]");
    EXPECT_TRUE(form.control<QRadioButton>("optAutomatic").isChecked());
    first.show();
    ui::testing::SaveScreenshot(first, "cvdConsole");
    form.click("cmdOK");
    EXPECT_TRUE(first.automatic());
    EXPECT_FALSE(first.stopUpdate());
  }
  EXPECT_EQ(registry.get(reg::Hive::LocalMachine, kSuite, "NetAccessMode"), reg::Value::Dword(1));

  auto window = openMain(true);
  FormDriver main(*window);
  EXPECT_EQ(main.text("sbPanel2"), "Auto Discover");
  // From the running console the manual choice is explained and stored.
  dialogs_.expect("frmNetAccessSel", [](QDialog& dialog) {
    FormDriver form(dialog);
    form.click("optManual");
    form.click("cmdOK");
  });
  prompt_.expect({kTitle,
                  "You have selected to manually add and track Computers.\rFurther discovery of "
                  "Computers will stop. Computers already discovered will be retained and can be "
                  "removed as per your preference from [Options | Remove Computer(s)]",
                  Icon::Information});
  window->findChild<QAction*>("mnuOptionsNetAccessMode")->trigger();
  dialogs_.verify();
  prompt_.verify();
  EXPECT_EQ(registry.get(reg::Hive::LocalMachine, kSuite, "NetAccessMode"), reg::Value::Dword(0));
  EXPECT_EQ(main.text("sbPanel2"), "Manual");
  // With manual stored, OK again shows nothing.
  dialogs_.expect("frmNetAccessSel", [](QDialog& dialog) { FormDriver(dialog).click("cmdOK"); });
  window->findChild<QAction*>("mnuOptionsNetAccessMode")->trigger();
  dialogs_.verify();
  EXPECT_EQ(main.text("sbPanel2"), "Manual");
}

CVD_DB_TEST_ON_ALL_ENGINES(WindowsTest);

}  // namespace
}  // namespace cvd::suite
