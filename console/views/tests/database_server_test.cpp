// The console against a PostgreSQL server of its own that the test locks, stops and restarts
// under it: a statement behind a held lock ends at the command time-out with the command's own
// message.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QTreeView>
#include <chrono>
#include <optional>

#include "console/shell/frm_main.h"
#include "console/views/frm_devices.h"
#include "console/views/tests/systems_fixture.h"
#include "db/testing/db_test.h"
#include "db/testing/pg_cluster.h"
#include "ui/testing/form_driver.h"
#include "ui/testing/window_harness.h"

namespace cvd::console {
namespace {

using ui::testing::FormDriver;

class DatabaseServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cluster_ = db::testing::PostgresCluster::Create();
    if (!cluster_) GTEST_SKIP() << "no PostgreSQL server binaries";
    source_ = std::make_unique<db::testing::TestDataSource>(cluster_->server());
    db_ = source_->connect();
  }
  void TearDown() override {
    main_.reset();
    db_.reset();
    source_.reset();
    cluster_.reset();
  }

  // The console over the cluster, loaded and activated once, with `commandTimeout` in place of
  // the console's own.
  void open(std::chrono::seconds commandTimeout) {
    main_ = std::make_unique<FrmMain>(
        h_.services(), h_.registry.registry(), context_, DebugLog(false),
        [this] { return source_->connect(); }, [] { return kFeedStopped; });
    main_->logic().setCommandTimeout(commandTimeout);
    main_->setSystemsWindowFactory([this](MainWindow& main) -> SystemsWindow* {
      return devices_ = new FrmDevices(main, feed_, 1000);
    });
    ASSERT_TRUE(main_->load());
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

}  // namespace
}  // namespace cvd::console
