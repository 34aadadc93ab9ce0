// Saving through the flat interface, and the restart of the services that read the store file,
// against stand-in services that this machine's service manager runs.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "mib/oidforge/tests/flat_binding.h"
#include "mib/store/store_file.h"
#include "mib/store/tests/store_fixture.h"
#include "platform/registry/registry.h"
#include "platform/service/run_state.h"
#include "platform/service/service_manager.h"
#include "testsupport/temp_dir.h"
#include "testsupport/wait_for.h"

namespace cvd::mib::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace cvd::service;

// One call of the prompt callback. Tests compare whole records, so a wrong owner pointer or style
// fails them just as a wrong text does.
struct Prompted {
  void* owner = nullptr;
  std::string text;
  std::string title;
  unsigned int style = 0;
  bool operator==(const Prompted&) const = default;
};

const char kQuestion[] =
    "Dependent services need to be restarted for MIBs to be applied.\nDo you want to do this now?";

class FlatSaveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reg::Registry registry = reg::Registry::Open(root_.path());
    reg::Key control;
    ASSERT_EQ(
        registry.createKey(reg::Hive::LocalMachine, kControlKey, reg::access::kAllAccess, control),
        0);
    ASSERT_EQ(control.set(kPipeTimeoutValue, reg::Value::Dword(5000)), 0);
    fs::create_directories(work_);
    manager_ = OpenSCManager(kManagerAllAccess);
    ASSERT_TRUE(manager_);

    // The store goes through a file because the binding takes its store from LoadMibs; this gives
    // the later SaveMibs calls something to write.
    SaveStoreFile(root_ / "start.bin", *SampleStore());
    flat_ = std::make_unique<FlatBinding>();
    ASSERT_EQ(flat_->LoadMibs((root_ / "start.bin").c_str()), 0);
    flat_->SetPromptCallback(&Record, this);
  }

  void TearDown() override {
    flat_.reset();
    for (const char* name : {"KxReceiver", "YqSnmp"}) {
      auto launch = RunFolder(root_.path(), name).readLaunch();
      if (launch && process::IsAlive(*launch)) kill(launch->pid, SIGKILL);
    }
  }

  // Static because the callback is a plain function pointer; the fixture arrives through the
  // context given to SetPromptCallback. A style with the MP_PROMPT_YESNO bit gets the test's
  // answer_, any other style gets OK.
  static int Record(void* owner, const char* text, const char* title, unsigned int style,
                    void* context) {
    auto* self = static_cast<FlatSaveTest*>(context);
    self->prompts_.push_back({owner, text, title, style});
    return (style & MP_PROMPT_YESNO) != 0 ? self->answer_ : MP_PROMPT_IDOK;
  }

  // Installs the stand-in service in `mode` (see test_service.cpp); `start` runs it.
  void Install(const std::string& name, const std::string& mode, bool start) {
    ServiceConfig config;
    // The quotes keep the program path and the work folder one argument each, even when a path
    // contains spaces.
    config.imagePath =
        "\"" + std::string(TEST_SERVICE) + "\" " + mode + " \"" + work_.string() + "\"";
    ScHandle service = CreateService(manager_, name, kServiceAllAccess, config);
    ASSERT_TRUE(service);
    if (!start) return;
    ASSERT_TRUE(StartService(service));
    ServiceStatus status;
    // Waits for the running state, so that a process identity read after Install belongs to a
    // service that has finished starting.
    ASSERT_TRUE(WaitForServiceState(service, kRunning, 10s, status));
  }

  std::uint32_t State(const std::string& name) {
    ScHandle service = OpenService(manager_, name, kServiceQueryStatus);
    ServiceStatus status;
    EXPECT_TRUE(QueryServiceStatus(service, status));
    return status.currentState;
  }

  process::Identity Process(const std::string& name) {
    // Without a launch record the result is a default Identity, so comparisons still work.
    return RunFolder(root_.path(), name).readLaunch().value_or(process::Identity{});
  }

  // The address of owner_ serves as the owner handle, and Question and Warning expect that same
  // pointer back in the callback.
  int Save(const fs::path& file) { return flat_->SaveMibs(file.c_str(), &owner_); }

  Prompted Question() { return {&owner_, kQuestion, "Restart Services", 0x4 | 0x20}; }
  Prompted Warning(const std::string& text) { return {&owner_, text, "Restart Service", 0x30}; }

  // Order matters here: env_ and work_ are initialised from root_, so root_ has to be declared
  // before them. It is also destroyed after them.
  cvd::testing::TempDir root_;
  cvd::testing::ScopedEnv env_{reg::Registry::kRootVariable, root_.path().string()};
  fs::path work_ = root_ / "work";
  ScHandle manager_;
  std::unique_ptr<FlatBinding> flat_;
  int owner_ = 0;  // stands for the window that owns the prompts
  // No by default: a test that wants the restart has to set Yes before it saves.
  int answer_ = MP_PROMPT_IDNO;
  std::vector<Prompted> prompts_;
};

TEST_F(FlatSaveTest, YesRestartsTheReceiverThatRuns) {
  Install("KxReceiver", "run", true);
  // Taken before the save, because the state reads kRunning both before and after a restart. Only
  // a changed identity shows that a new process took over.
  const process::Identity before = Process("KxReceiver");
  answer_ = MP_PROMPT_IDYES;

  ASSERT_EQ(Save(root_ / "mymibs.bin"), 0);
  // YqSnmp is not installed here: nothing to restart, nothing to say.
  EXPECT_EQ(prompts_, std::vector<Prompted>{Question()});
  EXPECT_EQ(State("KxReceiver"), kRunning);
  EXPECT_NE(Process("KxReceiver"), before);
  // The old process reports itself stopped just before it ends.
  EXPECT_TRUE(cvd::testing::WaitUntil([&] { return !process::IsAlive(before); }, 10s));
  EXPECT_TRUE(fs::exists(work_ / "handler-ran"));  // stopped on request, not killed
  EXPECT_EQ(flat_->LoadMibs((root_ / "mymibs.bin").c_str()), 0);
}

TEST_F(FlatSaveTest, NoOrNoPromptLeavesTheServicesAlone) {
  Install("KxReceiver", "run", true);
  const process::Identity before = Process("KxReceiver");

  ASSERT_EQ(Save(root_ / "mymibs.bin"), 0);
  EXPECT_EQ(prompts_, std::vector<Prompted>{Question()});
  EXPECT_TRUE(fs::exists(root_ / "mymibs.bin"));

  // Without a prompt the answer is No.
  flat_->SetPromptCallback(nullptr, nullptr);
  ASSERT_EQ(Save(root_ / "again.bin"), 0);
  EXPECT_TRUE(fs::exists(root_ / "again.bin"));
  // Still the one question from the first save; the second save added none.
  EXPECT_EQ(prompts_.size(), 1u);
  EXPECT_EQ(Process("KxReceiver"), before);
  EXPECT_TRUE(process::IsAlive(before));
  EXPECT_EQ(State("KxReceiver"), kRunning);
}

TEST_F(FlatSaveTest, ServicesThatCannotBeRestartedAreNamedInTurn) {
  Install("KxReceiver", "ignore-stop", true);
  // Installed but not started, so there is nothing to stop and the expected warning speaks only of
  // starting.
  Install("YqSnmp", "exit-early", false);
  const process::Identity before = Process("KxReceiver");
  answer_ = MP_PROMPT_IDYES;

  ASSERT_EQ(Save(root_ / "mymibs.bin"), 0);
  // The order counts as well: the question, then the receiver, then YqSnmp. The receiver's failure
  // does not keep YqSnmp from being tried, and the save itself still returns 0.
  EXPECT_EQ(prompts_,
            (std::vector<Prompted>{
                Question(),
                Warning("Could not stop service 'KxReceiver'. Please restart it manually for "
                        "MIBs to be applied."),
                Warning("Could not start service 'YqSnmp'. Please start it manually for MIBs to "
                        "be applied.")}));
  EXPECT_EQ(Process("KxReceiver"), before);  // a service that did not stop is not started
  EXPECT_TRUE(process::IsAlive(before));
}

// The wait follows the service's check-point: one that makes no progress for longer than its
// wait hint is given up.
TEST_F(FlatSaveTest, AStopThatMakesNoProgressIsGivenUp) {
  Install("KxReceiver", "stall-stop", true);
  answer_ = MP_PROMPT_IDYES;
  ASSERT_EQ(Save(root_ / "mymibs.bin"), 0);
  // Has to be an ASSERT: with fewer than two prompts, the index below would read past the end of
  // the vector.
  ASSERT_EQ(prompts_.size(), 2u);
  EXPECT_EQ(prompts_[1], Warning("Could not stop service 'KxReceiver'. Please restart it "
                                 "manually for MIBs to be applied."));
  // The stop request was taken up but not completed, so the service stays between running and
  // stopped.
  EXPECT_EQ(State("KxReceiver"), kStopPending);
}

TEST_F(FlatSaveTest, AFailedSaveAsksNothing) {
  Install("KxReceiver", "run", true);
  answer_ = MP_PROMPT_IDYES;
  // The parent folder does not exist, so the file cannot be written. With the receiver running and
  // the answer set to Yes, the failed save is what keeps the question away.
  EXPECT_EQ(Save(root_ / "no folder" / "mymibs.bin"), 6);
  EXPECT_TRUE(prompts_.empty());
}

}  // namespace
}  // namespace cvd::mib::testing
