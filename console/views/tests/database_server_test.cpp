// The console against a PostgreSQL server of its own that the test locks, stops and restarts
// under it: a statement behind a held lock ends at the command time-out with the command's own
// message; a restart under the running console loses no trap and shows none twice, and while
// the server is down the windows stay usable, say so, and catch up once it is back.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QTreeView>
#include <chrono>
#include <optional>

#include "console/common/database_failure.h"
#include "console/common/kxsins_binding.h"
#include "console/shell/frm_main.h"
#include "console/views/frm_devices.h"
#include "console/views/frm_traps.h"
#include "console/views/tests/systems_fixture.h"
#include "db/testing/db_test.h"
#include "db/testing/pg_cluster.h"
#include "testsupport/wait_for.h"
#include "ui/testing/form_driver.h"
#include "ui/testing/window_harness.h"
#include "ui/widgets/mdi.h"

namespace cvd::console {
namespace {

using ui::testing::FormDriver;

// The history window's criteria dialog, answered with a time range.
class RangeDialogs : public TrapWindowDialogs {
 public:
  RangeDialogs(std::int32_t from, std::int32_t to) {
    answer_.bCancel = false;
    answer_.lStartTicks = from;
    answer_.lEndTicks = to;
  }
  WindowCriteria askCriteria(bool, const WindowCriteria&, std::string&) override {
    return answer_;
  }
  void showTrapDetail(int) override {}

 private:
  WindowCriteria answer_;
};

class DatabaseServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cluster_ = db::testing::PostgresCluster::Create();
    if (!cluster_) GTEST_SKIP() << "no PostgreSQL server binaries";
    source_ = std::make_unique<db::testing::TestDataSource>(cluster_->server());
    db_ = source_->connect();
  }
  void TearDown() override {
    if (kxsIns_) kxsIns_->StopRecvEvents();
    main_.reset();
    db_.reset();
    source_.reset();
    cluster_.reset();
  }

  // The console over the cluster, loaded and activated once, with `commandTimeout` in place of
  // the console's own; over the live feed of libKxsIns.so with `live`.
  void open(std::chrono::seconds commandTimeout, bool live = false) {
    if (live) kxsIns_ = std::make_unique<KxsInsEventFeed>(CVD_KXSINS_LIBRARY);
    EventFeed& feed = live ? static_cast<EventFeed&>(*kxsIns_) : feed_;
    main_ = std::make_unique<FrmMain>(
        h_.services(), h_.registry.registry(), context_, DebugLog(false),
        [this] { return source_->connect(); }, [] { return kFeedStopped; });
    main_->logic().setCommandTimeout(commandTimeout);
    main_->setSystemsWindowFactory([this, &feed](MainWindow& main) -> SystemsWindow* {
      return devices_ = new FrmDevices(main, feed, 1000);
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
    ASSERT_NE(devices_, nullptr);
  }
  void addTrap(const std::string& source, std::int32_t time) {
    db_->execute(
        "INSERT INTO EventTrap (EnterpriseOid, GenericTrap, SpecificTrap, EventTime, Source, "
        "EventDescription, EventAck) VALUES ('1.3.6.1.4.1.9', 6, 15, ?, ?, 'x', 0)",
        {time, source});
  }
  // Fires the poll timer until the console has counted `total` traps (the feed polls every
  // 5 s and connects again with growing waits).
  bool tickUntil(std::int32_t total) {
    return cvd::testing::WaitUntil(
        [&] {
          h_.timers.fire("tmrCheckTraps");
          return context_.gTotalTraps >= total;
        },
        std::chrono::seconds(90));
  }
  FrmTraps& window(const char* name, std::size_t index = 0) {
    auto windows = ui::FindChildWindows(main_->mdiArea(), name);
    return *static_cast<FrmTraps*>(windows.at(index)->widget());
  }
  static std::vector<std::string> Sources(TrapListForm& window) {
    std::vector<std::string> sources;
    for (const TrapRow& row : window.logic().rows()) sources.push_back(row.SourceIP);
    return sources;
  }
  TrapListForm& openHistory(RangeDialogs& dialogs) {
    auto* report = new FrmReport(*main_);
    report->setDialogs(dialogs);
    ShowTrapWindow(*main_, *report);
    EXPECT_TRUE(report->Form_Load());
    report->Custom_Activate();
    return *report;
  }
  void closeConsole() {
    h_.prompt.expect({"Kestrion", kAckQuestionText, ui::Icon::Question, ui::Buttons::YesNo},
                     ui::Answer::No);
    main_->close();
  }
  std::int64_t acknowledged() {
    return db_->queryOne("SELECT COUNT(*) FROM EventTrap WHERE EventAck = 1")->int64(0);
  }
  // The Systems popup's acknowledgement of the first row, answered Yes; `fails` expects the
  // acknowledgement's error message after it.
  void acknowledgeFirstSystem(bool fails) {
    auto& list = FormDriver(*devices_).control<QTreeView>("lvDevices");
    list.setCurrentIndex(list.model()->index(0, 0));
    emit main_->findChild<QMenu*>("mnufrmDevicesPopUpMenu")->aboutToShow();
    h_.prompt.expect({"Kestrion", "Do you want to acknowledge all traps for '10.0.0.1'?",
                      ui::Icon::Question, ui::Buttons::YesNo},
                     ui::Answer::Yes);
    if (fails)
      h_.prompt.expect({"Kestrion", kAcknowledgeFailedText, ui::Icon::Critical, ui::Buttons::Ok});
    main_->findChild<QAction*>("frmPopUpMenuClearTraps")->trigger();
  }

  std::unique_ptr<db::testing::PostgresCluster> cluster_;
  std::unique_ptr<db::testing::TestDataSource> source_;
  std::unique_ptr<db::Connection> db_;
  ui::testing::WindowHarness h_;
  ConsoleContext context_;
  testing::ScriptedFeed feed_;
  std::unique_ptr<KxsInsEventFeed> kxsIns_;
  std::unique_ptr<FrmMain> main_;
  FrmDevices* devices_ = nullptr;
};

// A compaction's VACUUM FULL holds the table: the console's statement gives up at the command
// time-out (here 1 s for the console's 480) and says so, instead of hanging the window; once
// the lock is gone the same command goes through.
TEST_F(DatabaseServerTest, AStatementBehindAHeldLockEndsAtTheCommandTimeOut) {
  addTrap("10.0.0.1", 100);
  addTrap("10.0.0.1", 200);
  open(std::chrono::seconds(1));
  auto holder = source_->connect();
  std::optional<db::Transaction> held(std::in_place, *holder);
  holder->execute("LOCK TABLE EventTrap IN ACCESS EXCLUSIVE MODE");

  acknowledgeFirstSystem(true);
  h_.prompt.verify();
  held.reset();
  EXPECT_EQ(acknowledged(), 0);

  // The trap of the boundary second (200) has not come through the feed, so it stays.
  acknowledgeFirstSystem(false);
  h_.prompt.verify();
  EXPECT_EQ(acknowledged(), 1);
  main_->close();
}

// A restart of the server under the running console: the feed and the console's connection
// are made again, the live window goes on from the feed's watermark (each trap once), and a
// history window opened after the restart reads the trap stored after it.
TEST_F(DatabaseServerTest, ARestartUnderTheRunningConsoleLosesNoTrapAndRepeatsNone) {
  addTrap("10.0.0.1", 100);
  addTrap("10.0.0.2", 200);  // the live-feed boundary: delivered by the feed
  open(std::chrono::seconds(480), true);
  ASSERT_TRUE(tickUntil(2));
  FrmTraps& allTraps = window("frmTraps");
  ASSERT_EQ(Sources(allTraps), (std::vector<std::string>{"10.0.0.1", "10.0.0.2"}));

  cluster_->restart();
  db_ = source_->connect();
  addTrap("10.0.0.3", 200);  // the boundary's own second
  addTrap("10.0.0.4", 300);
  ASSERT_TRUE(tickUntil(4)) << "the feed never came back";
  for (int tick = 0; tick < 3; ++tick) h_.timers.fire("tmrCheckTraps");
  EXPECT_EQ(context_.gTotalTraps, 4);
  EXPECT_EQ(Sources(allTraps),
            (std::vector<std::string>{"10.0.0.1", "10.0.0.2", "10.0.0.3", "10.0.0.4"}));

  RangeDialogs range(0, 1000);
  TrapListForm& history = openHistory(range);
  EXPECT_EQ(Sources(history),
            (std::vector<std::string>{"10.0.0.1", "10.0.0.2", "10.0.0.3", "10.0.0.4"}));
  h_.prompt.verify();
  closeConsole();
}

// While the server is down the console stays usable: the ticks go on, a history window and
// a per-system window open and say that the database cannot be reached. Once it is back the
// per-system window loads what it missed and both live windows get the traps stored
// meanwhile, each once.
TEST_F(DatabaseServerTest, WhileTheServerIsDownWindowsSaySoAndCatchUpOnceItIsBack) {
  addTrap("10.0.0.1", 100);
  addTrap("10.0.0.1", 200);
  open(std::chrono::seconds(480), true);
  ASSERT_TRUE(tickUntil(2));

  db_.reset();
  cluster_->stop();
  for (int tick = 0; tick < 3; ++tick) h_.timers.fire("tmrCheckTraps");
  EXPECT_EQ(context_.gTotalTraps, 2);
  const ui::Message unreachable{"Kestrion", kDatabaseUnreachableText, ui::Icon::Critical,
                                ui::Buttons::Ok};
  h_.prompt.expect(unreachable);
  RangeDialogs range(0, 1000);
  TrapListForm& history = openHistory(range);
  EXPECT_TRUE(Sources(history).empty());
  h_.prompt.expect(unreachable);
  FrmTraps& alpha = *OpenPerSystemWindow(*main_, "10.0.0.1", "10.0.0.1");
  EXPECT_TRUE(Sources(alpha).empty());
  h_.prompt.verify();

  cluster_->start();
  db_ = source_->connect();
  addTrap("10.0.0.1", 300);
  addTrap("10.0.0.2", 300);
  ASSERT_TRUE(tickUntil(4)) << "the feed never came back";
  // The console's own connection is made again when its next attempt is due.
  ASSERT_TRUE(cvd::testing::WaitUntil(
      [&] {
        h_.timers.fire("tmrCheckTraps");
        return Sources(alpha).size() >= 3;
      },
      std::chrono::seconds(90)));
  for (int tick = 0; tick < 3; ++tick) h_.timers.fire("tmrCheckTraps");
  EXPECT_EQ(context_.gTotalTraps, 4);
  EXPECT_EQ(Sources(alpha), (std::vector<std::string>{"10.0.0.1", "10.0.0.1", "10.0.0.1"}));
  EXPECT_EQ(Sources(window("frmTraps")),
            (std::vector<std::string>{"10.0.0.1", "10.0.0.1", "10.0.0.1", "10.0.0.2"}));
  h_.prompt.verify();
  closeConsole();
}

}  // namespace
}  // namespace cvd::console
