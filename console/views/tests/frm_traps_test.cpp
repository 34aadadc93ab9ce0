// The trap-list windows inside the main window: "All Traps " opens at start-up beside the
// Systems window; a system's own window opens from the Systems list and, closed with Yes,
// acknowledges that system's traps and reloads the other live windows; a history window takes
// its criteria from its dialog; the commands each kind enables; the detail on Enter and on a
// double click on a row only; the print preview; and the pictures of both windows.
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QTreeView>
#include <algorithm>
#include <functional>
#include <numeric>
#include <set>

#include "console/shell/frm_main.h"
#include "console/views/frm_devices.h"
#include "console/views/frm_trap_detail.h"
#include "console/views/frm_traps.h"
#include "console/views/tests/trap_list_fixture.h"
#include "testsupport/temp_dir.h"
#include "ui/testing/form_driver.h"
#include "ui/testing/screenshot.h"
#include "ui/testing/window_harness.h"
#include "ui/widgets/mdi.h"

namespace cvd::console {
namespace {

using testing::kEnterprise;
using testing::StoredTrap;
using ui::testing::FormDriver;

// The criteria and detail dialogs as a test answers them.
class ScriptedTrapDialogs : public TrapWindowDialogs {
 public:
  WindowCriteria askCriteria(bool history, const WindowCriteria& criteria,
                             std::string& windowName) override {
    asked.push_back({history, criteria.LoadStatus, windowName});
    if (!rename.empty()) windowName = rename;
    return answer;
  }
  void showTrapDetail(int position) override { details.push_back(position); }

  struct Asked {
    bool history;
    std::int32_t loadStatus;
    std::string windowName;
  };
  WindowCriteria answer;
  std::string rename;
  std::vector<Asked> asked;
  std::vector<int> details;
};

class FrmTrapsTest : public testing::TrapListDbTest {
 protected:
  void open() {
    context_.gInstallPath = install_.path().string();
    main_ = std::make_unique<FrmMain>(
        h_.services(), h_.registry.registry(), context_, DebugLog(false),
        [this] { return source().connect(); }, [] { return kFeedStopped; });
    main_->setSystemsWindowFactory([this](MainWindow& main) -> SystemsWindow* {
      return devices_ = new FrmDevices(main, feed_, 1000);
    });
    main_->setTrapWindowFactory([](MainWindow& main, std::int32_t LoadStatus) -> TrapWindow* {
      auto* window = new FrmTraps(main);
      window->logic().LoadStatus = LoadStatus;
      return window;
    });
    ASSERT_TRUE(main_->load());
    main_->resize(1280, 800);
    main_->show();
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(main_.get(), &activate);
    auto windows = ui::FindChildWindows(main_->mdiArea(), "frmTraps");
    ASSERT_EQ(windows.size(), 1u);
    allTraps_ = static_cast<FrmTraps*>(windows[0]->widget());
  }
  void closeConsole() {
    h_.prompt.expect({"Kestrion", kAckQuestionText, ui::Icon::Question, ui::Buttons::YesNo},
                     ui::Answer::No);
    main_->close();
  }
  static QTreeView& List(QWidget& window) {
    return FormDriver(window).control<QTreeView>("lvTraps");
  }
  static std::vector<std::string> Column(QWidget& window, int column) {
    QAbstractItemModel& model = *List(window).model();
    std::vector<std::string> cells;
    for (int row = 0; row < model.rowCount(); ++row)
      cells.push_back(model.index(row, column).data().toString().toStdString());
    return cells;
  }
  static std::string Panel(QWidget& window, int number) {
    return FormDriver(window).text(("sbTrapsInfoPanel" + std::to_string(number)).c_str());
  }
  bool enabled(const char* command) { return main_->findChild<QAction*>(command)->isEnabled(); }
  void activate(QWidget& window) {
    main_->mdiArea().setActiveSubWindow(nullptr);
    main_->mdiArea().setActiveSubWindow(static_cast<QMdiSubWindow*>(window.parentWidget()));
  }
  static void DoubleClick(QTreeView& list, QPoint at) {
    QWidget& viewport = *list.viewport();
    QPointF global = viewport.mapToGlobal(QPointF(at));
    QMouseEvent twice(QEvent::MouseButtonDblClick, at, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(&viewport, &twice);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(&viewport, &release);
  }
  // Two traps of "alpha" and one of an unnamed system, below the live-feed boundary.
  void storeTwoSystems() {
    addSystem("alpha", "10.0.0.1");
    store(StoredTrap("10.0.0.1", 100).specific(15));
    store(StoredTrap("10.0.0.1", 105).specific(13));
    store(StoredTrap("10.0.0.2", 110).specific(12));
    store(StoredTrap("10.0.0.9", 500).specific(12));  // the live-feed boundary: not loaded
  }
  // One trap of every severity from two systems, the Major one annotated.
  void storeEverySeverity() {
    addSystem("core-router", "192.168.10.1");
    addSystem("mail-server", "192.168.10.2");
    const char* names[] = {"linkRestored", "tempHigh", "configSaved",
                           "fanDegraded",  "psuWarn",  "coreLinkDown"};
    const char* bindings[] = {"ifIndex=3 ifDescr=ge-0/0/3 up",
                              "sensor=2 celsius=48",
                              "user=admin via ssh",
                              "fan=2 rpm=1200",
                              "psu=1 volts=11.2",
                              "ifIndex=1 ifDescr=ge-0/0/1 down"};
    for (int severity = 0; severity < 6; ++severity) {
      defineTrap(kEnterprise, 10 + severity, names[severity], "coreSystems",
                 "Sent when the condition named by the trap arises.");
      StoredTrap trap(severity % 2 ? "192.168.10.2" : "192.168.10.1", 1767225600 + 60 * severity);
      trap.specific(10 + severity).description(bindings[severity]);
      if (severity == 3) trap.notes("Fan replaced; watching it.");
      store(trap);
    }
    // The newest stored second is the live-feed boundary, which the windows leave to the feed.
    store(StoredTrap("192.168.10.3", 1767225600 + 3600).specific(10));
  }

  cvd::testing::TempDir install_;
  ui::testing::WindowHarness h_;
  ConsoleContext context_;
  testing::ScriptedFeed feed_;
  std::unique_ptr<FrmMain> main_;
  FrmDevices* devices_ = nullptr;
  FrmTraps* allTraps_ = nullptr;
};

TEST_P(FrmTrapsTest, AllTrapsOpensAtStartUpWithItsRowsAndCommands) {
  addSystem("alpha", "10.0.0.1");
  store(StoredTrap("10.0.0.1", 100).specific(15));
  store(StoredTrap("10.0.0.2", 110).specific(12));
  store(StoredTrap("10.0.0.2", 120).specific(11).ack(1));
  store(StoredTrap("10.0.0.9", 120).specific(11));  // the live-feed boundary: not loaded
  {
    // The console reads its bias from the zone: an hour east of UTC all year.
    cvd::testing::ScopedEnv zone("TZ", "Etc/GMT-1");
    open();
  }
  EXPECT_EQ(context_.gTimeZoneBias, -3600);
  EXPECT_EQ(allTraps_->objectName(), "frmTraps");
  EXPECT_EQ(allTraps_->windowTitle().toStdString(), "All Traps ");
  QTreeView& list = List(*allTraps_);
  std::vector<std::string> headings;
  for (int column = 0; column < 6; ++column)
    headings.push_back(list.model()->headerData(column, Qt::Horizontal).toString().toStdString());
  EXPECT_EQ(headings,
            (std::vector<std::string>{"Date / Time", "Source", "Trap Name", "Variables", "", ""}));
  EXPECT_TRUE(list.isColumnHidden(4));
  EXPECT_TRUE(list.isColumnHidden(5));
  EXPECT_EQ(Column(*allTraps_, 0),
            (std::vector<std::string>{"1970-01-01 01:01:40", "1970-01-01 01:01:50"}));
  EXPECT_EQ(Column(*allTraps_, 1), (std::vector<std::string>{"alpha", "10.0.0.2"}));
  EXPECT_EQ(Panel(*allTraps_, 1), "Maximum Traps Shown: 1000 ");
  EXPECT_EQ(Panel(*allTraps_, 2), "Selected Trap: 1 ");
  EXPECT_EQ(Panel(*allTraps_, 3), "Total Traps In Window: 2 ");
  EXPECT_EQ(List(*allTraps_).selectionModel()->selectedRows().size(), 1);

  // A live window enables every trap command; the Systems window disables them again.
  activate(*allTraps_);
  for (const char* command :
       {"mnuFilePrint", "mnuEditClearTrap", "mnuViewTrapDetails", "mnuViewWindowProperties"})
    EXPECT_TRUE(enabled(command)) << command;
  activate(*devices_);
  QEvent focus(QEvent::FocusIn);
  QApplication::sendEvent(FormDriver(*devices_).control<QTreeView>("lvDevices").viewport(), &focus);
  EXPECT_FALSE(enabled("mnuEditClearTrap"));

  // A live trap from the poller's tick shows at the bottom, the status bar follows.
  feed_.queued.push_back({"10.0.0.3", kEnterprise, "ifIndex=2", "", "", 0, 99, 2, 200, 200});
  h_.timers.fire("tmrCheckTraps");
  EXPECT_EQ(Column(*allTraps_, 2).back().rfind("linkDown (", 0), 0u);
  EXPECT_EQ(Column(*allTraps_, 3).back(), "ifIndex=2");
  EXPECT_EQ(Panel(*allTraps_, 3), "Total Traps In Window: 3 ");

  // Enter opens the detail dialog on the selected row, over the window's own list.
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
  QApplication::sendEvent(&list, &enter);
  auto* detail = main_->findChild<FrmTrapDetail*>("frmTrapDetail");
  ASSERT_NE(detail, nullptr);
  EXPECT_EQ(detail->logic().lvIndex, 1);
  EXPECT_EQ(detail->logic().LVItem->row(1)->sourceName, "alpha");
  EXPECT_EQ(detail->logic().LVItem->count(), 3);
  detail->close();

  // The print preview writes the file into the install folder and starts the viewer on it.
  allTraps_->setTextViewer("textviewer");
  allTraps_->Printable();
  ASSERT_EQ(h_.launcher.launches().size(), 1u);
  EXPECT_EQ(h_.launcher.launches()[0].argv,
            (std::vector<std::string>{
                "textviewer",
                (std::filesystem::path(context_.gInstallPath) / "WindowPrint.txt").string()}));
  closeConsole();
}

// The detail window disables the trap commands while it is open; when it closes they follow the
// active child again: the trap window that opened it enables them, the Systems window does not.
TEST_P(FrmTrapsTest, TheTrapCommandsComeBackWhenTheDetailCloses) {
  storeTwoSystems();
  open();
  const char* commands[] = {"mnuFilePrint", "mnuEditClearTrap", "mnuViewTrapDetails",
                            "mnuViewWindowProperties"};
  auto button = [this] { return FormDriver(*main_).control("tbToolbar_0").isEnabled(); };
  auto openDetail = [this] {
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
    QApplication::sendEvent(&List(*allTraps_), &enter);
    auto* detail = main_->findChild<FrmTrapDetail*>("frmTrapDetail");
    EXPECT_NE(detail, nullptr);
    return detail;
  };
  activate(*allTraps_);
  FrmTrapDetail* detail = openDetail();
  ASSERT_NE(detail, nullptr);
  for (const char* command : commands) EXPECT_FALSE(enabled(command)) << command;
  EXPECT_FALSE(button());
  detail->close();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  for (const char* command : commands) EXPECT_TRUE(enabled(command)) << command;
  EXPECT_TRUE(button());

  // The detail closed because the Systems window became the active child: they stay off.
  detail = openDetail();
  ASSERT_NE(detail, nullptr);
  activate(*devices_);
  detail->close();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  for (const char* command : commands) EXPECT_FALSE(enabled(command)) << command;
  EXPECT_FALSE(button());
  closeConsole();
}

// In a window as narrow as the first start's (6500 twips), the status bar's panels take
// further rows and each shows its whole text.
TEST_P(FrmTrapsTest, EveryStatusPanelShowsItsWholeTextInANarrowWindow) {
  storeTwoSystems();
  open();
  main_->resize(433, 433);
  main_->findChild<QAction*>("mnuWindowTileHorizontal")->trigger();
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
  auto& bar = FormDriver(*allTraps_).control<QWidget>("sbTrapsInfo");
  std::set<int> tops;
  for (int number = 1; number <= 3; ++number) {
    SCOPED_TRACE(number);
    auto& label = FormDriver(*allTraps_).control<QLabel>(
        ("sbTrapsInfoPanel" + std::to_string(number)).c_str());
    EXPECT_GE(label.width(), label.sizeHint().width()) << label.text().toStdString();
    const QRect inBar(label.mapTo(&bar, QPoint(0, 0)), label.size());
    EXPECT_TRUE(bar.rect().contains(inBar)) << label.text().toStdString();
    tops.insert(inBar.top());
  }
  EXPECT_GT(tops.size(), 1u);
  closeConsole();
}

// The trap commands and the toolbar's Trap Details act on the active trap window: they are on
// while a trap window is active and off while the Systems window is, and while no child is
// active (the trap windows closed, the Systems window minimised).
TEST_P(FrmTrapsTest, TheTrapCommandsAreOnOnlyWhileATrapWindowIsActive) {
  storeTwoSystems();
  open();
  auto systems = static_cast<QMdiSubWindow*>(devices_->parentWidget());
  ScriptedTrapDialogs history;
  history.answer.bCancel = false;
  history.answer.lEndTicks = 1000;
  struct Step {
    const char* name;
    std::function<void()> act;
    bool on;
  } steps[] = {
      {"All Traps active after the start", [] {}, true},
      {"the Systems window active", [&] { activate(*devices_); }, false},
      {"All Traps active again", [&] { activate(*allTraps_); }, true},
      {"the Systems window minimised, All Traps active",
       [&] {
         systems->showMinimized();
         activate(*allTraps_);
       },
       true},
      {"Close All", [&] { main_->findChild<QAction*>("mnuWindowCloseAll")->trigger(); }, false},
      {"a history window opens",
       [&] {
         auto* report = new FrmReport(*main_);
         report->setDialogs(history);
         ShowTrapWindow(*main_, *report);
         if (report->Form_Load()) report->Custom_Activate();
       },
       true},
      {"it closes", [&] { main_->findChild<QAction*>("mnuWindowCloseAll")->trigger(); }, false},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    step.act();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(FormDriver(*main_).control("tbToolbar_0").isEnabled(), step.on);
    for (const char* command : {"mnuFilePrint", "mnuViewTrapDetails", "mnuViewWindowProperties"})
      EXPECT_EQ(enabled(command), step.on) << command;
  }
  closeConsole();
}

// The boundary second: the trap stored at 150 reaches the console through the feed. A window
// opened or reloaded after that shows it too, and the per-system window's Yes acknowledges
// exactly what the Systems row counted.
TEST_P(FrmTrapsTest, WindowsOpenedLaterShowTheDeliveredTrapsOfTheBoundarySecond) {
  addSystem("alpha", "10.0.0.1");
  store(StoredTrap("10.0.0.1", 100).specific(15));
  const std::int32_t boundary = store(StoredTrap("10.0.0.1", 150).specific(15));
  open();
  ASSERT_EQ(devices_->PrevMaxTicks(), 150);
  feed_.queued.push_back({"10.0.0.1", kEnterprise, "", "", "", 15, boundary, 6, 150, 150});
  h_.timers.fire("tmrCheckTraps");
  ASSERT_EQ(devices_->systemRows().at(0).counts[0], 2);
  ASSERT_EQ(Column(*allTraps_, 0).size(), 2u);

  allTraps_->Reset(context_.gMaxViewTraps);
  EXPECT_EQ(Column(*allTraps_, 0).size(), 2u) << "a reload keeps the delivered trap";

  devices_->ShowPerDeviceWindow("alpha", "10.0.0.1");
  auto windows = ui::FindChildWindows(main_->mdiArea(), "frmTraps");
  ASSERT_EQ(windows.size(), 2u);
  EXPECT_EQ(Column(*windows[1]->widget(), 0).size(), 2u);
  h_.prompt.expect({"Kestrion", "Do you want to acknowledge all traps for 'alpha'?",
                    ui::Icon::Question, ui::Buttons::YesNo},
                   ui::Answer::Yes);
  windows[1]->close();
  h_.prompt.verify();
  EXPECT_EQ(db().queryOne("SELECT COUNT(*) FROM EventTrap WHERE EventAck = 1")->int64(0), 2);
  EXPECT_EQ(devices_->systemRows().at(0).counts[0], 0);
  main_->close();  // nothing counted any more: no question
}

// Enter on a system opens its window; closing it with Yes acknowledges that system's traps
// and reloads "All Traps ".
TEST_P(FrmTrapsTest, ASystemsWindowOpensFromTheSystemsListAndAcknowledgesOnClose) {
  storeTwoSystems();
  open();
  ASSERT_EQ(Column(*allTraps_, 1).size(), 3u);
  QTreeView& systems = FormDriver(*devices_).control<QTreeView>("lvDevices");
  systems.setCurrentIndex(systems.model()->index(0, 0));
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
  QApplication::sendEvent(&systems, &enter);
  auto windows = ui::FindChildWindows(main_->mdiArea(), "frmTraps");
  ASSERT_EQ(windows.size(), 2u);
  QWidget& alpha = *windows[1]->widget();
  EXPECT_EQ(alpha.windowTitle().toStdString(), "Traps On 'alpha' ");
  EXPECT_EQ(Column(alpha, 1), (std::vector<std::string>{"alpha", "alpha"}));

  h_.prompt.expect({"Kestrion", "Do you want to acknowledge all traps for 'alpha'?",
                    ui::Icon::Question, ui::Buttons::YesNo},
                   ui::Answer::Yes);
  windows[1]->close();
  h_.prompt.verify();
  EXPECT_EQ(ui::FindChildWindows(main_->mdiArea(), "frmTraps").size(), 1u);
  EXPECT_EQ(db().queryOne("SELECT COUNT(*) FROM EventTrap WHERE EventAck = 0")->int64(0), 2);
  EXPECT_EQ(Column(*allTraps_, 1), std::vector<std::string>{"10.0.0.2"});
  closeConsole();
}

// A history window asks its criteria when it loads, takes the dialog's name, reads every
// stored trap in its range and offers no acknowledgement; double clicks open the detail only
// on a row.
TEST_P(FrmTrapsTest, AHistoryWindowTakesItsCriteriaFromItsDialog) {
  store(StoredTrap("10.0.0.1", 100).specific(15));
  store(StoredTrap("10.0.0.1", 110).specific(14).ack(1));
  store(StoredTrap("10.0.0.1", 300).specific(14));
  open();
  ScriptedTrapDialogs dialogs;
  dialogs.answer.bCancel = false;
  dialogs.answer.lStartTicks = 100;
  dialogs.answer.lEndTicks = 200;
  dialogs.rename = "Report / History  (No Custom Selection)";
  auto* report = new FrmReport(*main_);
  report->setDialogs(dialogs);
  ShowTrapWindow(*main_, *report);
  ASSERT_TRUE(report->Form_Load());
  report->Custom_Activate();
  ASSERT_EQ(dialogs.asked.size(), 1u);
  EXPECT_TRUE(dialogs.asked[0].history);
  EXPECT_EQ(dialogs.asked[0].loadStatus, kLoadStatusNew);
  EXPECT_EQ(dialogs.asked[0].windowName, "Report / History ");
  EXPECT_EQ(report->objectName(), "frmReport");
  EXPECT_EQ(report->windowTitle().toStdString(), "Report / History  (No Custom Selection)");
  EXPECT_EQ(Column(*report, 2).size(), 2u);
  EXPECT_EQ(Panel(*report, 1), "Selected Trap: 1 ");
  EXPECT_EQ(Panel(*report, 2), "Total Traps In Window: 2 ");
  EXPECT_EQ(FormDriver(*report).form().findChild<QLabel*>("sbTrapsInfoPanel3"), nullptr);

  activate(*report);
  EXPECT_TRUE(enabled("mnuViewTrapDetails"));
  EXPECT_FALSE(enabled("mnuEditClearTrap"));

  QTreeView& list = List(*report);
  QRect second = list.visualRect(list.model()->index(1, 1));
  DoubleClick(list, second.center());
  DoubleClick(list, QPoint(10, list.viewport()->height() - 5));  // below the rows
  EXPECT_EQ(dialogs.details, std::vector<int>{2});

  // The read-only criteria: the window is not reloaded, the caption may change.
  dialogs.rename = "Last week";
  report->ShowWindowParameters();
  EXPECT_EQ(dialogs.asked.back().loadStatus, kLoadStatusReadOnly);
  EXPECT_EQ(report->windowTitle().toStdString(), "Last week");

  // A cancelled dialog closes a new window unloaded.
  ScriptedTrapDialogs cancel;
  auto* cancelled = new FrmReport(*main_);
  cancelled->setDialogs(cancel);
  ShowTrapWindow(*main_, *cancelled);
  EXPECT_FALSE(cancelled->Form_Load());
  EXPECT_EQ(ui::FindChildWindows(main_->mdiArea(), "frmReport").size(), 1u);
  closeConsole();
}

// A user-defined window asks its criteria as it opens: the dialog's name becomes the caption
// and only matching traps load; a right click on a row enables both popup items, one on empty
// space disables them. A cancelled dialog closes the window unloaded.
TEST_P(FrmTrapsTest, AUserDefinedWindowAsksItsCriteriaWhenItOpens) {
  store(StoredTrap("10.0.0.1", 100).specific(15));
  store(StoredTrap("10.0.0.1", 110).specific(12));
  store(StoredTrap("10.0.0.9", 500).specific(12));  // the live-feed boundary: not loaded
  open();
  ScriptedTrapDialogs dialogs;
  dialogs.answer.bCancel = false;
  dialogs.answer.SeverityMatch = 5;
  dialogs.rename = "Critical (Custom View)";
  auto* window = new FrmTraps(*main_);
  window->setWindowTitle("All Traps ");
  window->logic().LoadStatus = kUserDefinedWindow;
  window->setDialogs(dialogs);
  ShowTrapWindow(*main_, *window);
  window->Custom_Activate();
  ASSERT_EQ(dialogs.asked.size(), 1u);
  EXPECT_FALSE(dialogs.asked[0].history);
  EXPECT_EQ(dialogs.asked[0].windowName, "All Traps ");
  EXPECT_EQ(window->windowTitle().toStdString(), "Critical (Custom View)");
  EXPECT_EQ(Column(*window, 3).size(), 1u);

  QTreeView& list = List(*window);
  QMenu& popup = main_->mnufrmTrapsPopUpMenu();
  emit list.customContextMenuRequested(list.visualRect(list.model()->index(0, 1)).center());
  EXPECT_TRUE(enabled("mnuPopUpMenuTrapDetails"));
  EXPECT_TRUE(enabled("mnuPopUpMenuClearTrap"));
  popup.close();
  emit list.customContextMenuRequested(QPoint(10, list.viewport()->height() - 5));
  EXPECT_FALSE(enabled("mnuPopUpMenuTrapDetails"));
  EXPECT_FALSE(enabled("mnuPopUpMenuClearTrap"));
  popup.close();

  ScriptedTrapDialogs cancel;
  auto* cancelled = new FrmTraps(*main_);
  cancelled->logic().LoadStatus = kUserDefinedWindow;
  cancelled->setDialogs(cancel);
  ShowTrapWindow(*main_, *cancelled);
  cancelled->Custom_Activate();
  EXPECT_EQ(ui::FindChildWindows(main_->mdiArea(), "frmTraps").size(), 2u);
  closeConsole();
}

// Edit > Clear / Acknowledge Trap(s) on the active live window: only the selected rows' traps
// are acknowledged, every live window drops them and each system's count of that severity
// goes down by one per trap; on another window it says why it cannot.
TEST_P(FrmTrapsTest, AcknowledgingSelectedRowsUpdatesExactlyThoseTraps) {
  storeTwoSystems();
  open();
  auto total = [this](const std::string& address) {
    for (const SystemRow& row : devices_->systemRows())
      if (row.address == address) return std::accumulate(row.counts.begin(), row.counts.end(), 0);
    return -1;
  };
  ASSERT_EQ(total("10.0.0.1"), 2);
  ASSERT_EQ(total("10.0.0.2"), 1);

  // The Systems window turns the command off; reached all the same, it says why it cannot.
  activate(*devices_);
  EXPECT_FALSE(enabled("mnuEditClearTrap"));
  main_->findChild<QAction*>("mnuEditClearTrap")->setEnabled(true);
  h_.prompt.expect({"Kestrion",
                    "The current active window should be a 'Traps' window from where selected "
                    "traps will be acknowledged / cleared.",
                    ui::Icon::Information});
  main_->findChild<QAction*>("mnuEditClearTrap")->trigger();
  h_.prompt.verify();

  activate(*allTraps_);
  QTreeView& list = List(*allTraps_);
  ASSERT_EQ(list.model()->rowCount(), 3);
  std::vector<std::int32_t> chosen = {allTraps_->logic().rows()[0].SequenceNumber,
                                      allTraps_->logic().rows()[2].SequenceNumber};
  QItemSelectionModel& selection = *list.selectionModel();
  selection.select(list.model()->index(0, 0),
                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  selection.select(list.model()->index(2, 0),
                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
  main_->findChild<QAction*>("mnuPopUpMenuClearTrap")->trigger();

  std::vector<std::int32_t> acknowledged;
  for (const auto& row :
       db().query("SELECT SequenceNumber FROM EventTrap WHERE EventAck = 1 ORDER BY 1"))
    acknowledged.push_back(row.int32(0));
  std::sort(chosen.begin(), chosen.end());
  EXPECT_EQ(acknowledged, chosen);
  EXPECT_EQ(Column(*allTraps_, 0).size(), 1u);
  EXPECT_EQ(total("10.0.0.1"), 1);
  EXPECT_EQ(total("10.0.0.2"), 0);
  closeConsole();
}

// Rename, Window > Close and Close All on the children; a new window whose criteria dialog is
// cancelled closes itself.
TEST_P(FrmTrapsTest, RenameCloseAndNewWindowCommands) {
  store(StoredTrap("10.0.0.1", 100).specific(15));
  store(StoredTrap("10.0.0.9", 500).specific(12));  // the live-feed boundary: not loaded
  open();
  auto trigger = [this](const char* command) { main_->findChild<QAction*>(command)->trigger(); };
  activate(*devices_);
  h_.prompt.expectInput({"Kestrion", "Enter New Name: ", "Systems"}, "Our systems");
  trigger("mnuEditRenameWindow");
  EXPECT_EQ(devices_->windowTitle().toStdString(), "Our systems");
  activate(*allTraps_);
  h_.prompt.expectInput({"Kestrion", "Enter New Name: ", "All Traps "}, "");
  trigger("mnuEditRenameWindow");
  EXPECT_EQ(allTraps_->windowTitle().toStdString(), "All Traps ");
  h_.prompt.verify();

  // The commands on the active trap window: its criteria read-only, its detail, its print.
  h_.dialogs.expect("frmNewWindParams", nullptr);
  trigger("mnuViewWindowProperties");
  h_.dialogs.verify();
  trigger("mnuViewTrapDetails");
  auto* detail = main_->findChild<FrmTrapDetail*>("frmTrapDetail");
  ASSERT_NE(detail, nullptr);
  detail->close();
  activate(*allTraps_);
  allTraps_->setTextViewer("textviewer");
  trigger("mnuFilePrint");
  ASSERT_EQ(h_.launcher.launches().size(), 1u);
  EXPECT_EQ(h_.launcher.launches()[0].argv.at(0), "textviewer");
  // The Systems window turns the command off; reached all the same, it names the window it
  // needs.
  activate(*devices_);
  EXPECT_FALSE(enabled("mnuViewWindowProperties"));
  main_->findChild<QAction*>("mnuViewWindowProperties")->setEnabled(true);
  h_.prompt.expect({"Kestrion",
                    "The current active window should be a 'Traps' or 'Report / History' window.",
                    ui::Icon::Information});
  trigger("mnuViewWindowProperties");
  h_.prompt.verify();

  trigger("mnuWindowClose");
  EXPECT_TRUE(devices_->parentWidget()->isMinimized());

  h_.dialogs.expect("frmNewWindParams", nullptr);  // closed without OK
  trigger("mnuWindowNewWindow");
  h_.dialogs.verify();
  EXPECT_EQ(ui::FindChildWindows(main_->mdiArea(), "frmTraps").size(), 1u);

  auto* report = new FrmReport(*main_);
  ShowTrapWindow(*main_, *report);
  trigger("mnuWindowCloseAll");
  EXPECT_TRUE(ui::FindChildWindows(main_->mdiArea(), "frmTraps").empty());
  EXPECT_TRUE(ui::FindChildWindows(main_->mdiArea(), "frmReport").empty());
  EXPECT_EQ(ui::FindChildWindows(main_->mdiArea(), "frmDevices").size(), 1u);
  closeConsole();
}

TEST_P(FrmTrapsTest, PicturesOfALiveAndAHistoryWindow) {
  if (engine() != db::Engine::SQLite) GTEST_SKIP() << "one picture of each is enough";
  storeEverySeverity();
  open();
  ASSERT_EQ(Column(*allTraps_, 0).size(), 6u);
  static_cast<QMdiSubWindow*>(allTraps_->parentWidget())->resize(1100, 300);
  EXPECT_EQ(ui::testing::SaveScreenshot(*allTraps_, "KxConsole").filename(),
            "KxConsole-frmTraps.png");

  ScriptedTrapDialogs dialogs;
  dialogs.answer.bCancel = false;
  dialogs.answer.lStartTicks = 1767225600;
  dialogs.answer.lEndTicks = 1767225600 + 3600;
  auto* report = new FrmReport(*main_);
  report->setDialogs(dialogs);
  ShowTrapWindow(*main_, *report);
  ASSERT_TRUE(report->Form_Load());
  report->Custom_Activate();
  static_cast<QMdiSubWindow*>(report->parentWidget())->resize(1100, 300);
  QApplication::processEvents();  // the list lays out its scroll bars later
  EXPECT_EQ(ui::testing::SaveScreenshot(*report, "KxConsole").filename(),
            "KxConsole-frmReport.png");
  closeConsole();
}

CVD_DB_TEST_ON_ALL_ENGINES(FrmTrapsTest);

}  // namespace
}  // namespace cvd::console
