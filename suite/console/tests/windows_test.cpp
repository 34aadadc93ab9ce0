// The console's windows on a seeded database: the main window with its group tree and
// computers, the group wizard from page 1 to Finish, and the maintenance dialog, each with
// its picture. What the windows do in every case is in the logic's tests.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QTreeView>
#include <QTreeWidget>

#include "suite/common/frm_splash.h"
#include "suite/console/console_names.h"
#include "suite/console/frm_compact_db.h"
#include "suite/console/frm_create_group.h"
#include "suite/console/frm_find_system.h"
#include "suite/console/frm_main.h"
#include "suite/console/frm_net_access_sel.h"
#include "suite/console/frm_sub_net_entry.h"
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
    products.marlowen = {"/opt/marlowen/QWConsole"};
    auto window = std::make_unique<FrmMain>(
        services(),
        ConsoleWorld{registry.registry(), util, products, [this] { return source().connect(); },
                     helpDir_ / "cvdHelp.htm"},
        source().connect(), autoDiscover);
    window->show();
    window->myFormActivate();
    // The network update of the first activation writes on the library's own connection;
    // it ends before the test looks, so the list is read again once it has.
    window->logic().releaseThreads([] {});
    return window;
  }

  // "&Finish" of the group wizard, with the two messages around the group's population.
  void FinishPopulating(FormDriver& form) {
    prompt_.expect({kTitle,
                    "'Corvida Management Console' will now start populating the newly created "
                    "group.\rIf you have a large network this may take a few minutes.",
                    Icon::Information});
    prompt_.expect({kTitle, "Completed populating the newly created group.\rSelect 'OK' to view.",
                    Icon::Information});
    form.click("cmdFinish");
    prompt_.verify();
  }

  ui::testing::ScriptedPrompt prompt_;
  ui::testing::ScriptedDialogs dialogs_;
  ui::testing::ManualTimers timers_;
  ui::testing::ManualClock clock_;
  ui::testing::RecordingLauncher launcher_;
  cvd::testing::TempDir helpDir_;
};

// Types `keys` one at a time into whatever control has the focus, as at the keyboard; the
// focus starts in the control named first in `start` when one is given.
void TypeAtFocus(QWidget& window, std::vector<const char*> start, const std::string& keys) {
  QApplication::setActiveWindow(&window);
  if (!start.empty()) window.findChild<QWidget*>(start.front())->setFocus();
  for (char key : keys) {
    QWidget* at = QApplication::focusWidget();
    ASSERT_NE(at, nullptr) << "no control has the focus for '" << key << "'";
    const QString text(QChar::fromLatin1(key));
    const int code = key == '.' ? Qt::Key_Period : Qt::Key_0 + (key - '0');
    QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier, text);
    QKeyEvent release(QEvent::KeyRelease, code, Qt::NoModifier, text);
    QCoreApplication::sendEvent(at, &press);
    QCoreApplication::sendEvent(at, &release);
  }
}

// The three octet boxes "<prefix>0" to "<prefix>2".
std::vector<std::string> Octets(const FormDriver& form, const std::string& prefix) {
  std::vector<std::string> texts;
  for (int i = 0; i < 3; ++i) texts.push_back(form.text((prefix + std::to_string(i)).c_str()));
  return texts;
}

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
  EXPECT_EQ(form.text("lblTitle_1"), "Mail servers - mine");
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
  // The picture at the window's size before it was maximised.
  window->showNormal();
  window->resize(1000, 460);
  ui::testing::SaveScreenshot(*window, "cvdConsole");

  // A launcher that cannot start its program says so.
  launcher_.failWith("/opt/marlowen/QWConsole", 2);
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
  // 10.0.5 is a subnet like any other; a box left empty is not.
  EXPECT_TRUE(form.control<QPushButton>("cmdFinish").isEnabled());
  form.type("txtSubnet_1", "");
  EXPECT_FALSE(form.control<QPushButton>("cmdFinish").isEnabled());
  form.type("txtSubnet_1", "1");
  EXPECT_TRUE(form.control<QPushButton>("cmdFinish").isEnabled());
  form.type("txtSubnet_0", "0");
  EXPECT_FALSE(form.control<QPushButton>("cmdFinish").isEnabled());
  // What an administrator types in one go is what the boxes take.
  TypeAtFocus(wizard, {"txtSubnet_0"}, "10.1.5");
  EXPECT_EQ(Octets(form, "txtSubnet_"), (std::vector<std::string>{"10", "1", "5"}));
  EXPECT_TRUE(form.control<QPushButton>("cmdFinish").isEnabled());
  ui::testing::SaveScreenshot(wizard, "cvdConsole-subnet");
  FinishPopulating(form);
  EXPECT_FALSE(wizard.cancelled());
  EXPECT_EQ(
      rows("SELECT OS_Type, IP_Subnet FROM System_Group_Detail WHERE Group_Name = 'Fifth floor'"),
      std::set<std::string>{"0|10.1.5.0"});
  EXPECT_EQ(rows("SELECT System_Name FROM System_Group WHERE Group_Name = 'Fifth floor'"),
            (std::set<std::string>{"DELTA"}));
}

// A subnet typed in one go, dots and all, in the group wizard and in Add Subnet: a box that
// is full passes the focus on, and the "." typed next does not skip a box. The wizard takes 0
// octets (10, 0, 0 is every address that begins "10."); Add Subnet offers no subnet with a 0
// among its three octets.
TEST_P(WindowsTest, ASubnetTypedInOneGoIsTheSubnetStored) {
  db().execute(
      "INSERT INTO System_Table (System_Name, LogTicks, LogTime, System_Type, "
      "System_Description, IP_Address) VALUES ('DOCS1', 0, '', 4, '', '198.51.100.7')");
  struct Case {
    const char* typed;
    std::vector<std::string> boxes;
    const char* stored;  // by the wizard's "&Finish"; empty: not offered
    bool addSubnet;      // Add Subnet's "&OK" offered
  };
  const Case cases[] = {
      {"198.51.100", {"198", "51", "100"}, "198.51.100.0", true},
      {"192.168.1", {"192", "168", "1"}, "192.168.1.0", true},
      {"255.255.255", {"255", "255", "255"}, "255.255.255.0", true},
      {"10.0.0", {"10", "0", "0"}, "10.0.0.0", false},
      {"10.0.5", {"10", "0", "5"}, "10.0.5.0", false},
      {"10", {"10", "000", "000"}, "10.0.0.0", false},
      {"0.1.2", {"0", "1", "2"}, "", false},
      // A "." typed on its own after a full box moves on, as any "." does.
      {"198..51", {"198", "000", "51"}, "198.0.51.0", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    {
      InventoryTables tables(db());
      FrmCreateGroup wizard(services(), tables, {"Computers"}, [] { return true; });
      wizard.show();
      FormDriver form(wizard);
      form.type("txtGroupName", c.typed);
      form.click("optType_1");
      form.click("cmdNext");
      TypeAtFocus(wizard, {}, c.typed);
      EXPECT_EQ(Octets(form, "txtSubnet_"), c.boxes);
      const bool offered = *c.stored != '\0';
      EXPECT_EQ(form.control<QPushButton>("cmdFinish").isEnabled(), offered);
      if (offered) {
        FinishPopulating(form);
        EXPECT_EQ(rows("SELECT IP_Subnet FROM System_Group_Detail WHERE Group_Name = ?", {c.typed}),
                  std::set<std::string>{c.stored});
      }
    }
    {
      MainLogic logic(db(), util, prompt, false);
      FrmSubNetEntry dialog(logic);
      dialog.show();
      TypeAtFocus(dialog, {"txt_0"}, c.typed);
      FormDriver form(dialog);
      EXPECT_EQ(Octets(form, "txt_"), c.boxes);
      EXPECT_EQ(form.control<QPushButton>("cmdOK").isEnabled(), c.addSubnet);
    }
  }
  // The wizard stores what was typed, and the group holds the computers of that subnet.
  InventoryTables tables(db());
  FrmCreateGroup wizard(services(), tables, {"Computers"},
                        [this] { return util.populateManualGroups(); });
  wizard.show();
  FormDriver form(wizard);
  form.type("txtGroupName", "Docs net");
  form.click("optType_1");
  form.click("cmdNext");
  TypeAtFocus(wizard, {}, "192.51.100");
  EXPECT_EQ(QApplication::focusWidget(), &form.control<QPushButton>("cmdFinish"));
  // A box clicked into is entered with its text selected, so the digits typed replace it
  // (the click's own press and release keep the selection).
  auto& first = form.control<QLineEdit>("txtSubnet_0");
  const QPointF inside(first.width() / 2.0, first.height() / 2.0);
  QMouseEvent press(QEvent::MouseButtonPress, inside, first.mapToGlobal(inside), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, inside, first.mapToGlobal(inside), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
  // As a click gives it: the focus first, then the button's press and release.
  first.setFocus(Qt::MouseFocusReason);
  QCoreApplication::sendEvent(&first, &press);
  QCoreApplication::sendEvent(&first, &release);
  TypeAtFocus(wizard, {}, "198");
  EXPECT_EQ(Octets(form, "txtSubnet_"), (std::vector<std::string>{"198", "51", "100"}));
  EXPECT_EQ(QApplication::focusWidget(), &form.control<QLineEdit>("txtSubnet_1"));
  form.control<QPushButton>("cmdFinish").setFocus();
  ui::testing::SaveScreenshot(wizard, "cvdConsole-subnet-typed");
  FinishPopulating(form);
  EXPECT_EQ(
      rows("SELECT OS_Type, IP_Subnet FROM System_Group_Detail WHERE Group_Name = 'Docs net'"),
      std::set<std::string>{"0|198.51.100.0"});
  EXPECT_EQ(rows("SELECT System_Name FROM System_Group WHERE Group_Name = 'Docs net'"),
            std::set<std::string>{"DOCS1"});
}

TEST_P(WindowsTest, TheMaintenanceDialogKeepsTheLimitAndCanBeCancelled) {
  CompactionHooks hooks;
  hooks.connect = [this] { return source().connect(); };
  {
    // Without the suite's key no limit can be kept: the box shows 0 and is locked.
    FrmCompactDB locked(services(), registry.registry(), {}, hooks, [this] { return &db(); }, {});
    EXPECT_EQ(FormDriver(locked).text("txtSize"), "0");
    EXPECT_FALSE(locked.findChild<QWidget*>("txtSize")->isEnabled());
  }
  ASSERT_TRUE(registry.set(reg::Hive::LocalMachine, "SOFTWARE\\Halcyra\\Corvida", "LocalRootDir",
                           reg::Value::String("/opt/corvida")));
  FrmCompactDB dialog(
      services(), registry.registry(), {}, hooks, [this] { return &db(); },
      [this] { return InstalledComponents(registry.registry(), false); });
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
  // The warning offers the installed components and comes back after them; Cancel says no.
  dialogs_.expect("frmCompactWarning", [](QDialog& dialog) {
    FormDriver warning(dialog);
    EXPECT_EQ(warning.caption(), "Information");
    EXPECT_EQ(warning.text("lblMessage"),
              "Compaction cannot take place if any Corvida component has an open Database "
              "connection. Before proceeding please ensure Corvida components are closed.\n\nDo "
              "you want to proceed?");
    EXPECT_EQ(warning.text("cmdComponents"), "Component&s");
    EXPECT_TRUE(warning.control<QPushButton>("cmdOK").isDefault());
    ui::testing::SaveScreenshot(dialog, "cvdConsole");
    warning.click("cmdComponents");
  });
  dialogs_.expect("frmComponents", [](QDialog& dialog) {
    EXPECT_EQ(FormDriver(dialog).control<QTreeView>("lvComponent").model()->rowCount(), 4);
    FormDriver(dialog).click("cmdOK");
  });
  dialogs_.expect("frmCompactWarning",
                  [](QDialog& dialog) { FormDriver(dialog).click("cmdCancel"); });
  form.click("cmdCompact");
  dialogs_.verify();
  EXPECT_EQ(form.text("lblInfo"), "Database compaction was cancelled");
  EXPECT_TRUE(form.control<QPushButton>("cmdCompact").isEnabled());

  // A compaction: afterwards the dialog is as it was before, with the focus on "&Close".
  QApplication::setActiveWindow(&dialog);
  const QSize before = dialog.size();
  dialogs_.expect("frmCompactWarning", [](QDialog& box) { FormDriver(box).click("cmdOK"); });
  form.click("cmdCompact");
  dialogs_.verify();
  EXPECT_EQ(form.text("lblInfo"), "Database compaction completed successfully");
  EXPECT_EQ(form.text("lblProgress"), "Closing Service Manager");
  EXPECT_TRUE(dialog.findChild<QWidget*>("fraSizeLimit")->isVisible());
  EXPECT_FALSE(dialog.findChild<QWidget*>("fraCompacting")->isVisible());
  EXPECT_FALSE(form.control<QPushButton>("cmdCompact").isEnabled());
  EXPECT_EQ(dialog.size(), before);
  EXPECT_EQ(dialog.focusWidget(), &form.control<QPushButton>("cmdClose"));
  EXPECT_FALSE(form.control<QLineEdit>("txtSize").hasSelectedText());
  ui::testing::SaveScreenshot(dialog, "cvdConsole-compacted");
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

// One computer sought by name: the "Finding System" box stands while a thread of its own asks
// the network, the status bar says "Searching..." meanwhile, and the box goes a second
// after the answer; then the computer is selected in the list.
TEST_P(WindowsTest, OneComputerIsSoughtUnderItsBoxWhileTheWindowPaints) {
  auto window = openMain();
  FormDriver main(*window);
  dialogs_.expect("frmAddSystems", [](QDialog& dialog) { FormDriver(dialog).click("cmdNext"); });
  prompt_.expectInput({kTitle, "Enter Computer name or IP address:", ""}, "files");
  dialogs_.expect("frmFindSystem", [&](QDialog& dialog) {
    FormDriver box(dialog);
    EXPECT_EQ(box.text("lblInfo"), "Finding System: files");
    EXPECT_TRUE(dialog.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(main.text("sbPanel1"), "Searching...");
    ui::testing::SaveScreenshot(dialog, "cvdConsole");
    auto& find = static_cast<FrmFindSystem&>(dialog);
    // The window's own thread stays free: it takes its events while the search runs.
    ASSERT_TRUE(cvd::testing::WaitUntil(
        [&] {
          QCoreApplication::processEvents();
          return find.answered();
        },
        std::chrono::seconds(30)));
    EXPECT_EQ(find.found().name, "FILES");
    EXPECT_EQ(main.text("sbPanel1"), "Displaying Windows Systems");
    // It stands a second more, and cannot be closed meanwhile.
    EXPECT_TRUE(dialog.isVisible());
    dialog.reject();
    EXPECT_TRUE(dialog.isVisible());
    timers_.fire(FrmFindSystem::kHoldTimer);
    EXPECT_FALSE(dialog.isVisible());
  });
  prompt_.expect({kTitle, "Search was successful.", Icon::Information});
  window->findChild<QAction*>("mnuOptionsAddSystems")->trigger();
  dialogs_.verify();
  prompt_.verify();
  auto& list = main.control<QTreeView>("lvListView");
  EXPECT_EQ(list.currentIndex().data().toString(), "FILES");
  EXPECT_EQ(main.text("sbPanel1"), "Displaying Windows Systems");
}

// The window opens maximised, with the list's columns at a fifth, a third, a fifth and the
// rest of its width; collapsing or expanding the root shows every computer again.
TEST_P(WindowsTest, TheWindowFillsTheScreenAndItsRootShowsEveryComputer) {
  auto window = openMain();
  FormDriver main(*window);
  EXPECT_TRUE(window->isMaximized());
  auto& list = main.control<QTreeView>("lvListView");
  auto columns = [&] {
    std::vector<int> widths;
    for (int column = 0; column < 4; ++column) widths.push_back(list.columnWidth(column));
    return widths;
  };
  const int inner = list.viewport()->width();
  auto widths = columns();
  // No horizontal scroll: the four columns fill the list's inner width (to a pixel or two
  // of rounding between twips and pixels).
  EXPECT_EQ(widths[0] + widths[1] + widths[2] + widths[3], inner);
  EXPECT_FALSE(list.horizontalScrollBar()->isVisible());
  EXPECT_NEAR(widths[0], inner / 5, 2);
  EXPECT_NEAR(widths[1], inner / 3, 2);
  window->showNormal();
  window->resize(900, 500);
  QCoreApplication::processEvents();
  EXPECT_NE(columns(), widths);
  EXPECT_NEAR(columns()[1], list.viewport()->width() / 3, 2);
  EXPECT_FALSE(list.horizontalScrollBar()->isVisible());

  auto& tree = main.control<QTreeWidget>("tvTreeView");
  emit tree.itemClicked(tree.topLevelItem(0)->child(0), 0);
  EXPECT_EQ(main.text("lblTitle_1"), "Mail servers - mine");
  EXPECT_EQ(list.model()->rowCount(), 2);
  tree.collapseItem(tree.topLevelItem(0));
  EXPECT_EQ(main.text("lblTitle_1"), " All computers");
  EXPECT_GE(list.model()->rowCount(), 7);
  emit tree.itemClicked(tree.topLevelItem(0)->child(0), 0);
  EXPECT_EQ(list.model()->rowCount(), 2);
  emit tree.itemExpanded(tree.topLevelItem(0));
  EXPECT_EQ(main.text("lblTitle_1"), " All computers");
  EXPECT_GE(list.model()->rowCount(), 7);
  ui::testing::SaveScreenshot(*window, "cvdConsole-normal");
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
  EXPECT_EQ(form.text("lblTitle_1"), "Mail servers - mine");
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

// The About box with the suite's version, its web site handed to the browser the registry
// names (one that fails is said, with what to install), and the components dialog over it,
// after which the box comes back.
TEST_P(WindowsTest, AboutShowsTheVersionAndTheComponentsAsOftenAsAsked) {
  const char* kSuite = "SOFTWARE\\Halcyra\\Corvida";
  ASSERT_TRUE(
      registry.set(reg::Hive::LocalMachine, kSuite, "Version", reg::Value::String("3.0.1")));
  ASSERT_TRUE(registry.set(reg::Hive::LocalMachine, "SOFTWARE\\Halcyra\\Marlowen\\Manager",
                           "QWVersion", reg::Value::String("5.0.2")));
  const std::string browser = "/usr/bin/xdg-open";
  ASSERT_TRUE(registry.set(reg::Hive::LocalMachine,
                           "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\IEXPLORE.EXE",
                           "", reg::Value::String(browser)));
  auto window = openMain();

  dialogs_.expect("frmAbout", [&](QDialog& dialog) {
    FormDriver form(dialog);
    EXPECT_EQ(form.caption(), "About Corvida Management Console");
    EXPECT_EQ(form.text("lblTitle"), "Corvida Management Console");
    EXPECT_EQ(form.text("lblVersion"), "Version: 3.0.1");
    EXPECT_EQ(form.text("freContact"), "Contact Information:");
    EXPECT_EQ(form.text("lblWebSite"), "http://www.halcyra.com/");
    EXPECT_EQ(form.text("freEmail"), "Email Contacts:");
    EXPECT_EQ(form.text("lblSupport"), "Product support: support@halcyra.com");
    EXPECT_EQ(dialog.focusWidget(), &form.control<QPushButton>("cmdOK"));
    EXPECT_TRUE(form.control<QPushButton>("cmdOK").isDefault());
    ui::testing::SaveScreenshot(dialog, "cvdConsole");
    auto& site = form.control<QLabel>("lblWebSite");
    EXPECT_EQ(site.cursor().shape(), Qt::PointingHandCursor);
    const auto click = [&] {
      QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), site.mapToGlobal(QPointF(2, 2)),
                        Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
      QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2),
                          site.mapToGlobal(QPointF(2, 2)), Qt::LeftButton, Qt::NoButton,
                          Qt::NoModifier);
      QCoreApplication::sendEvent(&site, &press);
      QCoreApplication::sendEvent(&site, &release);
    };
    click();
    ASSERT_EQ(launcher_.launches().size(), 1u);
    EXPECT_EQ(launcher_.launches()[0].argv,
              (std::vector<std::string>{browser, "http://www.halcyra.com/"}));
    prompt_.verify();
    launcher_.exitWith(browser, ui::kNoHandlerExit);
    prompt_.expect({kTitle,
                    "Could not open 'http://www.halcyra.com/'.\rThe program '/usr/bin/xdg-open' "
                    "found no program to open it with (exit status 3). Please install a web "
                    "browser (Debian package firefox-esr, for one).",
                    Icon::Warning});
    click();
    prompt_.verify();
    EXPECT_TRUE(dialog.isVisible()) << "the box stays open over the message";
    form.click("cmdComponents");
    EXPECT_FALSE(dialog.isVisible());
  });
  dialogs_.expect("frmComponents", [](QDialog& dialog) {
    FormDriver form(dialog);
    EXPECT_EQ(form.caption(), "Corvida Components");
    auto& list = form.control<QTreeView>("lvComponent");
    QAbstractItemModel& rows = *list.model();
    EXPECT_EQ(rows.headerData(0, Qt::Horizontal).toString(), "Corvida Component");
    EXPECT_EQ(rows.headerData(1, Qt::Horizontal).toString(), "Version");
    std::vector<std::string> shown;
    for (int row = 0; row < rows.rowCount(); ++row)
      shown.push_back(rows.index(row, 0).data().toString().toStdString() + " " +
                      rows.index(row, 1).data().toString().toStdString());
    EXPECT_EQ(shown,
              (std::vector<std::string>{"Corvida Explorer -Not Installed-",
                                        "Tidemark? for Windows -Not Installed-",
                                        "Marlowen for Windows 5.0.2", "Belvanto -Not Installed-"}));
    EXPECT_FALSE(rows.index(2, 0).data(Qt::DecorationRole).value<QIcon>().isNull());
    // The list hands the focus on to OK.
    QFocusEvent focusIn(QEvent::FocusIn, Qt::TabFocusReason);
    QCoreApplication::sendEvent(&list, &focusIn);
    EXPECT_EQ(dialog.focusWidget(), &form.control<QPushButton>("cmdOK"));
    ui::testing::SaveScreenshot(dialog, "cvdConsole");
    form.click("cmdOK");
  });
  dialogs_.expect("frmAbout", [](QDialog& dialog) {
    FormDriver form(dialog);
    EXPECT_EQ(form.text("lblVersion"), "Version: 3.0.1");
    form.click("cmdOK");
  });
  window->findChild<QAction*>("mnuHelpAbout")->trigger();
  dialogs_.verify();
}

TEST_P(WindowsTest, HelpOpensItsPageAndSupportSaysWhereToMail) {
  ASSERT_TRUE(registry.set(reg::Hive::LocalMachine, "SOFTWARE\\Halcyra\\Corvida", "LocalRootDir",
                           reg::Value::String("/opt/corvida")));
  auto window = openMain();
  auto& contents = *window->findChild<QAction*>("mnuHelpContents");
  EXPECT_EQ(contents.shortcut(), QKeySequence(Qt::Key_F1));
  EXPECT_TRUE(contents.isEnabled());
  // No page yet: said so.
  prompt_.expect({kTitle,
                  "HELP! Error occured while trying to display 'Help'.\rThe help page '" +
                      (helpDir_ / "cvdHelp.htm").string() + "' is missing.",
                  Icon::Critical});
  contents.trigger();
  prompt_.verify();
  EXPECT_TRUE(launcher_.launches().empty());
  std::ofstream(helpDir_ / "cvdHelp.htm") << "<html></html>";
  contents.trigger();
  ASSERT_EQ(launcher_.launches().size(), 1u);
  EXPECT_EQ(launcher_.launches()[0].argv,
            (std::vector<std::string>{"xdg-open", (helpDir_ / "cvdHelp.htm").string()}));

  launcher_.failWith("/opt/corvida/cvdSupport", 2);
  launcher_.failWith("./cvdSupport", 2);
  prompt_.expect({kTitle, "Please email support@halcyra.com", Icon::Information});
  window->findChild<QAction*>("mnuHelpSupport")->trigger();
  prompt_.verify();
  EXPECT_EQ(launcher_.launches().size(), 3u);
}

// View > Log hands the log of the working folder to the desktop's opener; one that finds no
// program for it is said, with what to install.
TEST_P(WindowsTest, TheLogOpensInTheTextEditorOrSaysWhyNot) {
  auto window = openMain();
  auto& log = *window->findChild<QAction*>("mnuViewLog");
  log.trigger();
  ASSERT_EQ(launcher_.launches().size(), 1u);
  EXPECT_EQ(launcher_.launches()[0].argv, (std::vector<std::string>{"xdg-open", "cvdLog.txt"}));
  launcher_.exitWith("xdg-open", ui::kNoHandlerExit);
  prompt_.expect({kTitle,
                  "Error: Could not load 'NotePad'.\rThe program 'xdg-open' found no program to "
                  "open it with (exit status 3). Please install a text editor (Debian package "
                  "mousepad, for one), or a terminal (Debian package xterm) for a text editor "
                  "that runs in one.",
                  Icon::Critical});
  log.trigger();
  prompt_.verify();
}

// No question: the other windows go, the closing box stands until its timer fires, then the
// window ends.
TEST_P(WindowsTest, ClosingShowsTheClosingBoxForItsTimeThenEnds) {
  auto window = openMain();
  QWidget stray;
  stray.setObjectName("frmStray");
  stray.show();
  auto visible = [](const char* name) -> QWidget* {
    for (QWidget* top : QApplication::topLevelWidgets())
      if (top->objectName() == name && top->isVisible()) return top;
    return nullptr;
  };

  window->findChild<QAction*>("mnuFileExit")->trigger();
  EXPECT_TRUE(window->isVisible());
  EXPECT_FALSE(stray.isVisible());
  QWidget* box = visible("frmWait");
  ASSERT_TRUE(box);
  FormDriver wait(*box);
  EXPECT_EQ(wait.text("lblTitle"), "Corvida Console is closing...");
  EXPECT_EQ(wait.text("lblWait"), "Please Wait...");
  EXPECT_TRUE(box->isModal());
  EXPECT_TRUE(box->windowFlags() & Qt::FramelessWindowHint);
  ui::testing::SaveScreenshot(*box, "cvdConsole");
  // Its close box does nothing more while the wait runs.
  EXPECT_FALSE(window->close());
  EXPECT_TRUE(timers_.isRunning("tmrClosing"));

  timers_.fire("tmrClosing");
  EXPECT_FALSE(window->isVisible());
  EXPECT_FALSE(visible("frmWait"));
}

TEST(SplashTest, ThePictureStandsBorderlessWithoutControls) {
  suite::FrmSplash splash(QPixmap(kSplashPicture), "Management Console");
  splash.showNow();
  EXPECT_EQ(splash.objectName(), "frmSplash");
  EXPECT_TRUE(splash.windowFlags() & Qt::FramelessWindowHint);
  EXPECT_TRUE(splash.findChildren<QAbstractButton*>().empty());
  EXPECT_FALSE(splash.findChild<QLabel*>("picSplash")->pixmap().isNull());
  ui::testing::SaveScreenshot(splash, "cvdConsole");
}

CVD_DB_TEST_ON_ALL_ENGINES(WindowsTest);

}  // namespace
}  // namespace cvd::suite
