/*
 * Runs the service helpers against a real test program registered as the receiver service. The
 * registry root points into a temporary folder, so each test has its own set of services. The
 * fixture registers the service before a test and kills a process left over after it, and the
 * helpers' fixed waits are replaced by polling.
 */
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <thread>

#include "libs/insthooks/service_helpers.h"
#include "platform/registry/registry.h"
#include "platform/service/run_state.h"
#include "platform/service/service_manager.h"
#include "platform/win32/win32_errors.h"
#include "testsupport/temp_dir.h"

namespace cvd::insthooks {
namespace {

using namespace std::chrono_literals;

class ServiceHelpersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(root_ / "work");
    auto manager = service::OpenSCManager(service::kManagerAllAccess);
    ASSERT_TRUE(manager);
    service::ServiceConfig config;
    // The quotes keep each path one argument even when it holds blanks.
    config.imagePath =
        "\"" + std::string(TEST_SERVICE) + "\" run \"" + (root_ / "work").string() + "\"";
    ASSERT_TRUE(
        service::CreateService(manager, kReceiverService, service::kServiceAllAccess, config));
  }
  void TearDown() override {
    // The folder still exists here, as members are destroyed only after TearDown. The launch
    // record names the process to kill when a test ended before stopping it.
    auto launch = service::RunFolder(root_.path(), kReceiverService).readLaunch();
    if (launch && process::IsAlive(*launch)) kill(launch->pid, SIGKILL);
  }

  // Stands in for the helpers' fixed waits: waits (bounded) until the service is stopped,
  // running or gone.
  static void WaitUntilSettled(std::chrono::milliseconds) {
    auto deadline = std::chrono::steady_clock::now() + 20s;
    for (;;) {
      int status = CheckServiceStatus(kReceiverService);
      // 0 is gone, 2 stopped and 5 running. Other values, such as 3 and 4 while a start or stop is
      // pending, are polled again.
      if (status == 0 || status == 2 || status == 5) return;
      // Running out of time is no failure here; the expectations after the helper then show the
      // wrong state.
      if (std::chrono::steady_clock::now() > deadline) return;
      std::this_thread::sleep_for(20ms);
    }
  }

  // root_ must stand before env_, which takes its path and is destroyed first.
  cvd::testing::TempDir root_;
  cvd::testing::ScopedEnv env_{reg::Registry::kRootVariable, root_.path().string()};
};

// The receiver service through the helpers: checked, restarted, stopped and removed.
TEST_F(ServiceHelpersTest, ChecksRestartsAndRemovesTheReceiver) {
  EXPECT_EQ(CheckSCManager(), 1);
  EXPECT_EQ(CheckReceiverService(), 1);
  EXPECT_EQ(CheckServiceStatus(kReceiverService), 2);  // stopped

  EXPECT_EQ(StartReceiverService(WaitUntilSettled), 0);
  EXPECT_EQ(CheckServiceStatus(kReceiverService), 5);  // running

  EXPECT_EQ(StopAndRemoveService(kReceiverService, WaitUntilSettled), 0);
  EXPECT_EQ(CheckServiceStatus(kReceiverService), 0);
  EXPECT_EQ(CheckReceiverService(), 0);
}

TEST_F(ServiceHelpersTest, MissingServiceIsReportedNotFailed) {
  EXPECT_EQ(CheckServiceStatus("NoSuchService"), 0);
  // The error comes from opening the service, before any stop is sent, so the empty wait is not
  // even called.
  EXPECT_EQ(StopAndRemoveService("NoSuchService", [](std::chrono::milliseconds) {}),
            win32::kErrorServiceDoesNotExist);
}

}  // namespace
}  // namespace cvd::insthooks
