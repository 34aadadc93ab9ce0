#include <gtest/gtest.h>

#include "console/shell/restart_service.h"
#include "console/shell/tests/stand_in_receiver.h"
#include "platform/process/process.h"
#include "testsupport/wait_for.h"
#include "ui/doubles/temp_registry.h"

namespace cvd::console {
namespace {

using namespace std::chrono_literals;

class RestartServiceTest : public ::testing::Test {
 protected:
  // As a fixture member it outlives each test's local receiver, whose destructor still reads the
  // run folder under this root.
  ui::testing::TempRegistry temp_;
};

TEST_F(RestartServiceTest, ARunningServiceStopsAndStartsAsANewProcess) {
  StandInReceiver receiver(temp_.root());
  ASSERT_TRUE(receiver.created());
  ASSERT_TRUE(receiver.start());
  ASSERT_EQ(receiver.starts().size(), 1u);
  pid_t first = receiver.starts()[0];

  EXPECT_EQ(RestartService(kReceiverServiceName), kRestartDone);
  ASSERT_TRUE(receiver.waitRunning());
  auto starts = receiver.starts();
  ASSERT_EQ(starts.size(), 2u);
  EXPECT_NE(starts[1], first);
  // A service reports itself stopped just before its process ends; the old process must end.
  EXPECT_TRUE(cvd::testing::WaitUntil([&] { return process::IdentityOf(first).pid == 0; }, 10s))
      << "the old receiver still runs";
  EXPECT_EQ(receiver.state(), service::kRunning);
}

TEST_F(RestartServiceTest, AStoppedServiceIsStarted) {
  StandInReceiver receiver(temp_.root());
  ASSERT_TRUE(receiver.created());
  EXPECT_EQ(RestartService(kReceiverServiceName), kRestartDone);
  ASSERT_TRUE(receiver.waitRunning());
  EXPECT_EQ(receiver.starts().size(), 1u);
  EXPECT_EQ(receiver.state(), service::kRunning);
}

TEST_F(RestartServiceTest, AnUnknownServiceCannotBeOpened) {
  // No receiver is created in this test, so even the usual name is unknown.
  EXPECT_EQ(RestartService(kReceiverServiceName), kRestartNoService);
  EXPECT_EQ(RestartService(""), kRestartNoService);
}

TEST_F(RestartServiceTest, AServiceThatDoesNotStopInTimeIsNotStarted) {
  StandInReceiver receiver(temp_.root(), /*ignoreStop=*/true);
  ASSERT_TRUE(receiver.created());
  ASSERT_TRUE(receiver.start());
  // The receiver ignores the stop, so the 300 ms wait runs out. No second start may follow, which
  // keeps the list at one id.
  EXPECT_EQ(RestartService(kReceiverServiceName, 300ms), kRestartNotStarted);
  EXPECT_EQ(receiver.starts().size(), 1u);
  EXPECT_EQ(receiver.state(), service::kRunning);
}

}  // namespace
}  // namespace cvd::console
