// The Systems window inside the main window: opened at the first activation with its list,
// headings and status bar; the close box only minimises; the console's close hands its bound
// to the exit acknowledgement; the view-option prompt's three answers; and its picture with
// five systems of mixed severities.
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QRadioButton>
#include <QTreeView>
#include <set>

#include "console/shell/frm_main.h"
#include "console/views/frm_devices.h"
#include "console/views/frm_view_options.h"
#include "console/views/tests/systems_fixture.h"
#include "console/views/trap_list_logic.h"
#include "ui/testing/form_driver.h"
#include "ui/testing/screenshot.h"
#include "ui/testing/window_harness.h"
#include "ui/widgets/mdi.h"

namespace cvd::console {
namespace {

using ui::testing::FormDriver;

class FrmDevicesTest : public testing::SystemsDbTest {
 protected:
  // The main window over this test's data source, loaded, shown and activated once.
  void open() {
    main_ = std::make_unique<FrmMain>(
        h_.services(), h_.registry.registry(), context_, DebugLog(false),
        [this] { return source().connect(); }, [] { return kFeedStopped; });
    main_->setSystemsWindowFactory([this](MainWindow& main) -> SystemsWindow* {
      return devices_ = new FrmDevices(main, feed_, 1000, resolve_);
    });
    ASSERT_TRUE(main_->load());
    main_->show();
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(main_.get(), &activate);
    ASSERT_NE(devices_, nullptr);
  }
  std::vector<std::string> row(int index) {
    auto& list = FormDriver(*devices_).control<QTreeView>("lvDevices");
    std::vector<std::string> cells;
    for (int column = 0; column < 8; ++column)
      cells.push_back(list.model()->index(index, column).data().toString().toStdString());
    return cells;
  }
  std::string panel(int number) {
    return FormDriver(*devices_).text(("sbDevicesInfoPanel" + std::to_string(number)).c_str());
  }

  ui::testing::WindowHarness h_;
  ConsoleContext context_;
  testing::ScriptedFeed feed_;
  // Names every address it is asked for at once ("host-" and the address).
  ResolveNameFn resolve_ = [](char* buffer) {
    if (buffer[0] != '\0') {
      std::string name = "host-" + std::string(buffer);
      std::copy(name.c_str(), name.c_str() + name.size() + 1, buffer);
    }
    return kLookupDone;
  };
  std::unique_ptr<FrmMain> main_;
  FrmDevices* devices_ = nullptr;
};

TEST_P(FrmDevicesTest, OpensWithTheCountsAndClosesWithTheConsole) {
  addSystem("alpha", "10.0.0.1");
  addTrap("10.0.0.1", 5, 100);
  addTrap("10.0.0.2", 4, 101);
  addTrap("10.0.0.1", 1, 150);
  open();
  EXPECT_EQ(devices_->objectName(), "frmDevices");
  EXPECT_EQ(devices_->windowTitle().toStdString(), "Systems");
  auto& list = FormDriver(*devices_).control<QTreeView>("lvDevices");
  std::vector<std::string> headings;
  for (int column = 0; column < 8; ++column)
    headings.push_back(list.model()->headerData(column, Qt::Horizontal).toString().toStdString());
  EXPECT_EQ(headings, (std::vector<std::string>{"System Name", "IP Address", "Critical", "Warning",
                                                "Major", "Information", "Minor", "Clear"}));
  EXPECT_EQ(row(0), (std::vector<std::string>{"alpha", "10.0.0.1", "1", "0", "0", "0", "0", "0"}));
  EXPECT_EQ(row(1),
            (std::vector<std::string>{"10.0.0.2", "10.0.0.2", "0", "1", "0", "0", "0", "0"}));
  EXPECT_EQ(list.model()->index(0, 0).data(Qt::ForegroundRole).value<QColor>(), QColor(255, 0, 0));
  EXPECT_EQ(list.model()->index(1, 5).data(Qt::ForegroundRole).value<QColor>(),
            QColor(253, 116, 4));
  EXPECT_FALSE(list.model()->index(0, 0).data(Qt::DecorationRole).isNull());
  EXPECT_EQ(panel(1), "Systems With: ");
  EXPECT_EQ(panel(2), "Critical Traps: 1 ");
  EXPECT_EQ(panel(3), "Warning Traps: 1 ");
  EXPECT_EQ(panel(6), "Total Systems: 2 ");
  EXPECT_EQ(panel(7), "Total Traps: 2 ");
  EXPECT_EQ(panel(8), "Trap Rate: 0 Trap(s) / Minute ");
  EXPECT_EQ(feed_.calls, std::vector<std::string>{"start 150"});
  EXPECT_TRUE(h_.timers.isRunning("tmrCheckTraps"));
  EXPECT_TRUE(h_.timers.isRunning("tmrResolve"));
  EXPECT_FALSE(FormDriver(*main_).control("tbToolbar_0").isEnabled())
      << "the Systems window disables the trap commands";

  // A live trap on a tick: the stored one of the feed's second. Another trap stored in that
  // second after it is not delivered yet.
  const std::int32_t delivered =
      db().queryOne("SELECT SequenceNumber FROM EventTrap WHERE EventTime = 150")->int32(0);
  addTrap("10.0.0.1", 1, 150);
  feed_.queued.push_back(
      {"10.0.0.1", testing::kEnterprise, "", "", "", 11, delivered, 6, 150, 150});
  h_.timers.fire("tmrCheckTraps");
  EXPECT_EQ(row(0)[6], "1");

  // The close box only minimises.
  QMdiSubWindow* child = ui::FindChildWindows(main_->mdiArea(), "frmDevices").at(0);
  child->close();
  EXPECT_TRUE(child->isMinimized());
  EXPECT_EQ(context_.gAckBeforeTime, 0);

  // Closing the console: the timers stop, the bound goes to the exit, Yes acknowledges below
  // it and the delivered trap of its second, the new system is stored.
  h_.prompt.expect({"Kestrion", kAckQuestionText, ui::Icon::Question, ui::Buttons::YesNo},
                   ui::Answer::Yes);
  EXPECT_TRUE(main_->close());
  h_.prompt.verify();
  EXPECT_FALSE(h_.timers.isRunning("tmrCheckTraps"));
  EXPECT_EQ(context_.gAckBeforeTime, 150);
  EXPECT_EQ(context_.gAckThroughSequence, delivered);
  EXPECT_EQ(db().queryOne("SELECT COUNT(*) FROM EventTrap WHERE EventAck = 0")->int64(0), 1);
  EXPECT_TRUE(db().queryOne("SELECT System_Name FROM System_Table WHERE IP_Address = '10.0.0.2'"));
}

// The Window menu lists the Systems window; the arrangements keep the Systems window at the
// back and remember their number.
TEST_P(FrmDevicesTest, WindowMenuArrangementsAndPopup) {
  open();
  struct Arrange {
    const char* command;
    std::int16_t mode;
  } arrangements[] = {
      {"mnuWindowCascade", 0}, {"mnuWindowTileVertical", 2}, {"mnuWindowTileHorizontal", 1}};
  for (const Arrange& a : arrangements) {
    main_->findChild<QAction*>(a.command)->trigger();
    EXPECT_EQ(context_.gArrangeMode, a.mode) << a.command;
  }
  auto* windowMenu = main_->findChild<QMenu*>("mnuWindow");
  emit windowMenu->aboutToShow();
  EXPECT_EQ(windowMenu->actions().back()->text().toStdString(), "Systems");
  emit windowMenu->aboutToShow();
  EXPECT_EQ(windowMenu->actions().size(), 10) << "eight items, a separator and one window";

  // A long window name is shortened in the menu, which would otherwise be as wide as it.
  const QString name = QString("Core routers of building %1 ").repeated(12).arg(7);
  devices_->setWindowTitle(name);
  emit windowMenu->aboutToShow();
  const QString shown = windowMenu->actions().back()->text();
  EXPECT_LT(windowMenu->fontMetrics().horizontalAdvance(shown), 450) << shown.toStdString();
  EXPECT_TRUE(shown.startsWith("Core routers") && shown.contains(QChar(0x2026)))
      << shown.toStdString();

  main_->close();
}

// The popup names the selected system and offers its acknowledgement only while it counts
// traps; the acknowledgement matches the system by address and stops at the live feed's bound;
// View Traps opens the system's own trap window.
TEST_P(FrmDevicesTest, SystemsPopupAcknowledgesAndOpensOneSystem) {
  addSystem("alpha", "10.0.0.1");
  addTrap("10.0.0.1", 5, 100);
  addTrap("10.0.0.2", 4, 101);
  addTrap("10.0.0.1", 1, 150);  // not below the feed's bound
  open();
  auto& list = FormDriver(*devices_).control<QTreeView>("lvDevices");
  auto& popup = *main_->findChild<QMenu*>("mnufrmDevicesPopUpMenu");
  auto& view = *main_->findChild<QAction*>("frmPopUpMenuViewTraps");
  auto& clear = *main_->findChild<QAction*>("frmPopUpMenuClearTraps");
  list.setCurrentIndex(list.model()->index(0, 0));
  emit popup.aboutToShow();
  EXPECT_EQ(view.text().toStdString(), "View Traps For 'alpha'");
  EXPECT_EQ(clear.text().toStdString(), "Clear / Acknowledge Trap(s) For 'alpha'");
  EXPECT_TRUE(clear.isEnabled());

  const ui::Message question{"Kestrion", "Do you want to acknowledge all traps for 'alpha'?",
                             ui::Icon::Question, ui::Buttons::YesNo};
  auto acknowledged = [this] {
    return db().queryOne("SELECT COUNT(*) FROM EventTrap WHERE EventAck = 1")->int64(0);
  };
  h_.prompt.expect(question, ui::Answer::No);
  clear.trigger();
  EXPECT_EQ(acknowledged(), 0);
  h_.prompt.expect(question, ui::Answer::Yes);
  clear.trigger();
  h_.prompt.verify();
  EXPECT_EQ(acknowledged(), 1);
  EXPECT_TRUE(
      db().queryOne("SELECT EventAck FROM EventTrap WHERE Source = '10.0.0.1' AND "
                    "EventTime = 100 AND EventAck = 1"));
  EXPECT_EQ(row(0), (std::vector<std::string>{"alpha", "10.0.0.1", "0", "0", "0", "0", "0", "0"}));

  list.setCurrentIndex(list.model()->index(0, 0));
  emit popup.aboutToShow();
  EXPECT_FALSE(clear.isEnabled());
  view.trigger();
  auto windows = ui::FindChildWindows(main_->mdiArea(), "frmTraps");
  ASSERT_EQ(windows.size(), 1u);
  EXPECT_EQ(windows[0]->widget()->windowTitle().toStdString(), PerSystemCaption("alpha"));
  h_.prompt.expect({"Kestrion", kAckQuestionText, ui::Icon::Question, ui::Buttons::YesNo},
                   ui::Answer::No);
  main_->close();
}

// A tick changes cells and adds rows without touching the user's place in the list: the
// selected system stays selected and current, so the popup's View Traps and Enter open that
// system's window after both timers fired.
TEST_P(FrmDevicesTest, TheSelectedSystemSurvivesTheTicks) {
  addSystem("alpha", "10.0.0.1");
  addSystem("beta", "10.0.0.2");
  addSystem("gamma", "10.0.0.3");
  addTrap("10.0.0.1", 5, 100);
  addTrap("10.0.0.2", 4, 101);
  addTrap("10.0.0.3", 1, 150);
  open();
  auto& list = FormDriver(*devices_).control<QTreeView>("lvDevices");
  QModelIndex beta = list.model()->index(1, 0);
  ASSERT_EQ(beta.data().toString().toStdString(), "beta");
  list.selectionModel()->setCurrentIndex(
      beta, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);

  // A trap for alpha and one from a new source, then a resolver pass over the rows.
  feed_.queued.push_back({"10.0.0.1", testing::kEnterprise, "", "", "", 15, 91, 6, 160, 160});
  feed_.queued.push_back({"10.0.0.7", testing::kEnterprise, "", "", "", 14, 92, 6, 161, 161});
  for (int tick = 0; tick < 3; ++tick) {
    h_.timers.fire("tmrCheckTraps");
    h_.timers.fire("tmrResolve");
  }
  EXPECT_EQ(row(0)[2], "2") << "alpha's new Critical trap is shown";
  ASSERT_EQ(list.model()->rowCount(), 4);
  EXPECT_EQ(row(3)[1], "10.0.0.7");

  ASSERT_TRUE(list.currentIndex().isValid());
  EXPECT_EQ(list.currentIndex().row(), 1);
  EXPECT_EQ(list.selectionModel()->selectedRows().size(), 1);
  ASSERT_TRUE(devices_->selectedSystem());
  EXPECT_EQ(devices_->selectedSystem()->name, "beta");
  auto& popup = *main_->findChild<QMenu*>("mnufrmDevicesPopUpMenu");
  emit popup.aboutToShow();
  EXPECT_EQ(main_->findChild<QAction*>("frmPopUpMenuViewTraps")->text().toStdString(),
            "View Traps For 'beta'");
  main_->findChild<QAction*>("frmPopUpMenuViewTraps")->trigger();
  auto windows = ui::FindChildWindows(main_->mdiArea(), "frmTraps");
  ASSERT_EQ(windows.size(), 1u);
  EXPECT_EQ(windows[0]->widget()->windowTitle().toStdString(), PerSystemCaption("beta"));
  h_.prompt.expect({"Kestrion", kAckQuestionText, ui::Icon::Question, ui::Buttons::YesNo},
                   ui::Answer::No);
  main_->close();
}

// A heading sorts its cells as texts, so ten Critical traps come before nine; Return and the
// keypad's Enter both open the window of the system on the current row.
TEST_P(FrmDevicesTest, HeadingsSortAsTextAndBothEnterKeysOpenTheSystem) {
  addSystem("nine", "10.0.0.1");
  addSystem("ten", "10.0.0.2");
  for (int n = 0; n < 9; ++n) addTrap("10.0.0.1", 5, 100 + n);
  for (int n = 0; n < 10; ++n) addTrap("10.0.0.2", 5, 100 + n);
  addTrap("10.0.0.1", 1, 500);  // the feed's bound
  open();
  auto& list = FormDriver(*devices_).control<QTreeView>("lvDevices");
  list.header()->setSortIndicator(2, Qt::AscendingOrder);
  EXPECT_EQ(row(0)[0] + " " + row(0)[2], "ten 10");
  EXPECT_EQ(row(1)[0] + " " + row(1)[2], "nine 9");

  struct Key {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    int row;
    const char* caption;
  };
  for (const Key& k : {Key{Qt::Key_Return, Qt::NoModifier, 1, "nine"},
                       Key{Qt::Key_Enter, Qt::KeypadModifier, 0, "ten"}}) {
    SCOPED_TRACE(k.caption);
    list.setCurrentIndex(list.model()->index(k.row, 0));
    QKeyEvent press(QEvent::KeyPress, k.key, k.modifiers);
    QApplication::sendEvent(&list, &press);
    QMdiSubWindow* active = main_->mdiArea().activeSubWindow();
    ASSERT_NE(active, nullptr);
    EXPECT_EQ(active->widget()->windowTitle().toStdString(), PerSystemCaption(k.caption));
  }
  EXPECT_EQ(ui::FindChildWindows(main_->mdiArea(), "frmTraps").size(), 2u);
  h_.prompt.expect({"Kestrion", kAckQuestionText, ui::Icon::Question, ui::Buttons::YesNo},
                   ui::Answer::No);
  main_->close();
}

// OK with the first option sets 14, with the second 15; closing otherwise keeps 13.
TEST_P(FrmDevicesTest, ViewOptionPromptAnswers) {
  context_.gMaxViewTraps = 1000;
  struct Case {
    const char* choose;  // nullptr: closed without OK
    std::int32_t viewOption;
  } cases[] = {{"opt_0", 14}, {"opt_2", 15}, {nullptr, 13}};
  for (const Case& c : cases) {
    context_.gViewOption = kViewOptionNotChosen;
    FrmViewOptions prompt(context_, 1500);
    prompt.show();
    FormDriver form(prompt);
    EXPECT_EQ(form.caption(), "Select View Option");
    EXPECT_EQ(form.text("lblMsg"),
              "There are 1500 unacknowledged traps. Loading all may cause delay.\nPlease select "
              "a view option.");
    EXPECT_EQ(form.text("opt_0"),
              "Load Recent Traps (upto maximum traps view limit, currently: 1000)");
    EXPECT_EQ(form.text("opt_2"), "Show Only New Traps (logged traps will not be loaded for view)");
    EXPECT_EQ(form.text("fraOpts"), "Options:");
    EXPECT_EQ(form.text("lblNote"),
              "All traps have been logged and you can view them at any time using   [Reports | "
              "Report / History].");
    if (c.viewOption == 14) {
      EXPECT_EQ(ui::testing::SaveScreenshot(prompt, "KxConsole").filename(),
                "KxConsole-frmViewOptions.png");
    }
    if (c.choose) {
      form.click(c.choose);
      form.click("cmdOK");
    } else {
      prompt.reject();
    }
    EXPECT_EQ(context_.gViewOption, c.viewOption);
  }
}

// The first reset asks through the prompt window when more traps wait than a window shows.
TEST_P(FrmDevicesTest, ThePromptOpensAtTheFirstReset) {
  for (int i = 0; i < 3; ++i) addTrap("10.0.0.1", 2, 900 + i);
  addTrap("10.0.0.1", 2, 1500);
  addTrap("10.0.0.1", 2, 1600);
  ASSERT_TRUE(h_.registry.set(reg::Hive::LocalMachine, "SOFTWARE\\Halcyra\\Marlowen\\Manager",
                              "MaxViewTraps", reg::Value::Dword(2)));
  h_.dialogs.expect("frmViewOptions", [](QDialog& prompt) {
    FormDriver form(prompt);
    form.click("opt_2");
    form.click("cmdOK");
  });
  open();
  h_.dialogs.verify();
  EXPECT_EQ(context_.gViewOption, 15);
  EXPECT_EQ(row(0)[5], "1") << "only the trap after the start, below the newest second";
  h_.prompt.expect({"Kestrion", kAckQuestionText, ui::Icon::Question, ui::Buttons::YesNo},
                   ui::Answer::No);
  main_->close();
}

// Every panel of the status bar shows its whole text inside the bar: at the first start's
// size (6500 twips square, the main window not maximised) the eight panels take further rows,
// in a wide window one.
TEST_P(FrmDevicesTest, EveryStatusPanelShowsItsWholeText) {
  addTrap("10.0.0.1", 5, 100);
  addTrap("10.0.0.2", 3, 101);
  addTrap("10.0.0.9", 0, 300);  // the live feed's second: not counted
  ASSERT_TRUE(h_.registry.set(reg::Hive::CurrentUser,
                              "Software\\Program Settings\\Kestrion\\Settings", "MainWindowState",
                              reg::Value::String("0")));
  open();
  auto& bar = FormDriver(*devices_).control<QWidget>("sbDevicesInfo");
  struct Case {
    const char* name;
    int mainWidth;  // 0: as the first start places it
    bool oneRow;
  } cases[] = {{"first start", 0, false}, {"wide", 1280, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.mainWidth) {
      main_->resize(c.mainWidth, 800);
      main_->findChild<QAction*>("mnuWindowTileHorizontal")->trigger();
    }
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
    ASSERT_TRUE(devices_->rect().contains(bar.geometry()));
    std::set<int> tops;
    for (int number : {1, 2, 3, 4, 6, 7, 8}) {
      SCOPED_TRACE(number);
      auto& label = FormDriver(*devices_).control<QLabel>(
          ("sbDevicesInfoPanel" + std::to_string(number)).c_str());
      EXPECT_GE(label.width(), label.sizeHint().width()) << label.text().toStdString();
      const QRect inBar(label.mapTo(&bar, QPoint(0, 0)), label.size());
      EXPECT_TRUE(bar.rect().contains(inBar)) << label.text().toStdString();
      tops.insert(inBar.top());
    }
    EXPECT_EQ(tops.size() == 1, c.oneRow) << tops.size() << " rows";
  }
  EXPECT_EQ(panel(4), "Major Traps: 1 ");
  h_.prompt.expect({"Kestrion", kAckQuestionText, ui::Icon::Question, ui::Buttons::YesNo},
                   ui::Answer::No);
  main_->close();
}

TEST_P(FrmDevicesTest, ScreenshotWithFiveSystems) {
  if (engine() != db::Engine::SQLite) GTEST_SKIP() << "one picture is enough";
  const char* names[] = {"core-router", "mail-server", "print-01", "web-frontend", "backup-nas"};
  int severities[][3] = {{5, 4, 1}, {4, 4, 0}, {3, 2, 2}, {2, 1, 0}, {0, 0, 0}};
  for (int i = 0; i < 5; ++i) {
    std::string address = "192.168.10." + std::to_string(i + 1);
    addSystem(names[i], address);
    for (int severity : severities[i]) addTrap(address, severity, 100 + i);
  }
  addTrap("192.168.10.1", 5, 300);
  open();
  main_->resize(1280, 800);
  QMdiSubWindow* child = ui::FindChildWindows(main_->mdiArea(), "frmDevices").at(0);
  child->showMaximized();
  EXPECT_EQ(panel(2), "Critical Traps: 1 ");
  EXPECT_EQ(panel(3), "Warning Traps: 1 ");
  EXPECT_EQ(panel(4), "Major Traps: 1 ");
  devices_->resize(1000, 360);
  EXPECT_EQ(ui::testing::SaveScreenshot(*devices_, "KxConsole").filename(),
            "KxConsole-frmDevices.png");
  h_.prompt.expect({"Kestrion", kAckQuestionText, ui::Icon::Question, ui::Buttons::YesNo},
                   ui::Answer::No);
  main_->close();
}

CVD_DB_TEST_ON_ALL_ENGINES(FrmDevicesTest);

}  // namespace
}  // namespace cvd::console
