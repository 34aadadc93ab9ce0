// The whole receiver with its alert rules and its viewers, on every engine: a trap sent by
// net-snmp's snmptrap is stored, sets off the rule written through the console's storage, and
// reaches snmptrapd registered as a viewer; a rule added later fires once KxActionUpdate is 1.
#include <gmock/gmock.h>

#include <future>

#include "console/store/alert_store.h"
#include "console/store/reload_flag.h"
#include "receiver/alerts/alert_engine.h"
#include "receiver/core/receiver.h"
#include "receiver/tests/alert_recorder.h"
#include "receiver/tests/viewer_peer.h"
#include "receiver/trapsink/run_hooks_wiring.h"
#include "receiver/viewers/viewer_thread.h"
#include "testsupport/loopback_port.h"
#include "testsupport/netns.h"
#include "testsupport/run_program.h"

namespace cvd::receiver::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

class ReceiverAlertViewerTest : public ReceiverDatabaseTest {
 protected:
  void SetUp() override {
    ReceiverDatabaseTest::SetUp();
    if (IsSkipped()) return;
    receiver_.setRunHooks(WholeReceiverRunHooks());
    if (!cvd::testing::EnterPrivateNetworkNamespace().empty()) {
      GTEST_SKIP() << "needs a private network namespace for the fixed viewer port";
    }
    std::filesystem::create_directories(install_);
    std::ofstream(install_ / "trapsink.ini")
        << "[TrapSink]\ntraps_port = 162\ndbname = " << source().name()
        << "\ndebug = 3\nqww = 1\nkxw = 1\n[End]\n";
    reg::Key key;
    ASSERT_EQ(
        registry_.createKey(reg::Hive::LocalMachine, kManagerKeyPath, reg::access::kAllAccess, key),
        0);
    DbActionHooks hooks = engine_.hooks();
    hooks.forward = [this](std::unique_ptr<ActionItem>& item) { return viewer_.putItem(item); };
    hooks.forwarding = [this] { return viewer_.hasViewers(); };
    receiver_.setDbActionHooks(std::move(hooks));
    receiver_.setViewerThread(&viewer_);
  }
  void TearDown() override {
    if (result_.valid()) {
      receiver_.requestStop();
      result_.get();
    }
    ReceiverDatabaseTest::TearDown();
  }
  void Trap(std::vector<std::string> args) {
    args.insert(args.begin(),
                {"-M", "/nonexistent", "-m", "", "-v1", "-c", "public", "127.0.0.1:162"});
    auto sent = cvd::testing::RunProgram("/usr/bin/snmptrap", args, {{"MIBS", ""}});
    ASSERT_EQ(sent.exitCode, 0) << sent.err;
  }

  std::filesystem::path install_ = dir_ / "install";
  cvd::testing::ScopedEnv root_{"CVD_ROOT", (dir_ / "root").string()};
  reg::Registry registry_ = reg::Registry::Open(dir_ / "root");
  PacingClock clock_{std::chrono::milliseconds(10)};
  Receiver receiver_{config_, log_, clock_};
  ActionRecorder recorder_;
  ActionRunner runner_{log_, recorder_.ports()};
  AlertEngine engine_{log_, runner_, ReloadFlags(registry_), [this] { return receiver_.store(); }};
  ViewerThread viewer_{config_, log_, clock_};
  char dirBuffer_[512] = {};
  std::future<int> result_;
};

TEST_P(ReceiverAlertViewerTest, StoredTrapsFireRulesAndReachViewers) {
  alerts::CreateAlert(db(), "link down", alerts::FindOrInsertCriteria(db(), {.genericTrap = 2}),
                      {.customId = alerts::SaveCustomAction(db(), "/bin/on-link-down")});
  TrapViewer viewer(cvd::testing::FreeLoopbackPort());
  ASSERT_TRUE(viewer.ready()) << viewer.log();

  std::strcpy(dirBuffer_, install_.c_str());
  result_ = std::async(std::launch::async, [this] { return receiver_.run(dirBuffer_); });
  // The registration port is open once the viewer thread says it runs: under load the trap
  // thread may listen before that, its start pause over.
  ASSERT_TRUE(WaitFor([this] {
    return TakesTraps() && Log().find("Started Remote Viewer Thread...") != std::string::npos;
  })) << Log();
  ASSERT_EQ(AskViewerListener("Connect\n\n\n\n" + std::to_string(viewer.port()) + "\n",
                              kEventSideListenerPort),
            Reply(kReplyRegistered));
  // This receiver's own trap port is refused: nothing forwarded can come back in.
  EXPECT_EQ(AskViewerListener("Connect\n\n\n\n162\n", kEventSideListenerPort), Reply(kReplyDenied));

  Trap({"1.3.6.1.4.1.9.0", "10.1.1.1", "2", "0", "", "1.3.6.1.2.1.2.2.1.1.5", "i", "5"});
  ASSERT_TRUE(WaitFor([&] { return viewer.traps().size() == 1; })) << viewer.log() << Log();
  EXPECT_THAT(viewer.traps()[0],
              HasSubstr("10.1.1.1|.1.3.6.1.4.1.9.0|2|0|public|.0.0 = STRING: \"vb1=5\""));
  EXPECT_THAT(recorder_.programs(),
              ElementsAre(ElementsAre("/bin/on-link-down", "10.1.1.1", "1.3.6.1.4.1.9", "public",
                                      "linkDown", "0")));

  // A rule added while the receiver runs fires once the console raised the flag.
  alerts::CreateAlert(db(), "cold start", alerts::FindOrInsertCriteria(db(), {.genericTrap = 0}),
                      {.customId = alerts::SaveCustomAction(db(), "/bin/on-cold-start")});
  ASSERT_TRUE(alerts::RaiseActionUpdate(alerts::RegistryDwordWriter(registry_)));
  Trap({"1.3.6.1.4.1.9", "10.1.1.2", "0", "0", ""});
  ASSERT_TRUE(WaitFor([&] { return recorder_.programs().size() == 2; })) << Log();
  EXPECT_EQ(recorder_.programs()[1][0], "/bin/on-cold-start");
  reg::Key key;
  reg::Value value;
  ASSERT_EQ(registry_.openKey(reg::Hive::LocalMachine, kManagerKeyPath, reg::access::kRead, key),
            0);
  ASSERT_EQ(key.query(kTrapRulesChanged, value), 0);
  EXPECT_EQ(value.dword(), 0u);
  ASSERT_EQ(key.query(kEventRulesChanged, value), 0);
  EXPECT_EQ(value.dword(), 0u);

  ASSERT_TRUE(WaitFor([&] { return viewer.traps().size() == 2; })) << viewer.log();
  EXPECT_EQ(Count("EventTrap"), 2);
  receiver_.requestStop();
  EXPECT_EQ(result_.get(), kStatusStopped);
  EXPECT_THAT(Log(), Not(HasSubstr("Thread exited")));
  // Nothing came back in through the trap port.
  EXPECT_EQ(Count("EventTrap"), 2);
}

CVD_DB_TEST_ON_ALL_ENGINES(ReceiverAlertViewerTest);

}  // namespace
}  // namespace cvd::receiver::testing
