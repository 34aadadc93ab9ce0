// A test case killed while the programs it started run, as CI's time-out kills it: a few
// seconds later none of them runs any more, neither a peer it started as its child nor a
// service started detached through the service manager. Each case runs in a program of its
// own with a variable of this test in its environment, which every program it starts
// inherits; so this test finds them all.
#include <gmock/gmock.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ostream>
#include <string>
#include <vector>

#include "testsupport/background_program.h"
#include "testsupport/machine_processes.h"
#include "testsupport/temp_dir.h"
#include "testsupport/wait_for.h"

namespace cvd::e2e {
namespace {

using cvd::testing::FileText;
using cvd::testing::ProcessesWithEnvironment;
using cvd::testing::WaitUntil;

struct KilledCase {
  const char* name;
  const char* program;  // the test program
  const char* filter;   // the one case of it to run
  // A piece of the command line of a program the case starts: once that runs, the case is
  // killed.
  const char* running;
};
void PrintTo(const KilledCase& killed, std::ostream* out) { *out << killed.name; }

class KilledCaseTest : public ::testing::TestWithParam<KilledCase> {
 protected:
  // Whatever the outcome, nothing of this test stays on the machine.
  void TearDown() override {
    EXPECT_TRUE(cvd::testing::EndProcessesWithEnvironment(mark_.c_str()));
  }

  // The programs of the case that run now, as "<pid>: <command line>".
  std::vector<std::string> Running() const {
    std::vector<std::string> running;
    for (pid_t pid : ProcessesWithEnvironment(mark_)) {
      std::string command = FileText("/proc/" + std::to_string(pid) + "/cmdline");
      std::replace(command.begin(), command.end(), '\0', ' ');
      running.push_back(std::to_string(pid) + ": " + command);
    }
    return running;
  }

  cvd::testing::TempDir dir_;
  const std::string mark_ = "CVD_KILLED_CASE=" + std::to_string(getpid()) + "." + GetParam().name;
};

TEST_P(KilledCaseTest, LeavesNoProgramRunning) {
  std::vector<std::string> environment;
  for (char** e = environ; *e != nullptr; ++e) environment.emplace_back(*e);
  environment.push_back(mark_);
  const auto log = dir_ / "case.log";
  cvd::testing::BackgroundProgram test(
      {GetParam().program, std::string("--gtest_filter=") + GetParam().filter}, log, &environment);
  const auto runs = [&] {
    const auto running = Running();
    return std::any_of(running.begin(), running.end(), [](const std::string& command) {
      return command.find(GetParam().running) != std::string::npos;
    });
  };
  const bool running =
      WaitUntil([&] { return test.exited() || runs(); }, std::chrono::minutes(2)) && !test.exited();
  test.signal(SIGKILL);
  const int status = test.stop();
  ASSERT_TRUE(running) << "the case never ran " << GetParam().running << ":\n" << FileText(log);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
      << "the case ended before it was killed:\n"
      << FileText(log);

  EXPECT_TRUE(
      WaitUntil([&] { return ProcessesWithEnvironment(mark_).empty(); }, std::chrono::seconds(30)))
      << "left running:\n"
      << ::testing::PrintToString(Running());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KilledCaseTest,
    ::testing::Values(
        // The SMTP peer is this case's child.
        KilledCase{"MailPeer", RECEIVER_TEST, "AlertPeersTest.MailReachesAnSmtpServer",
                   "aiosmtpd_peer.py"},
        // The receiver service (procwarden running sinkhost), detached.
        KilledCase{"ReceiverService", E2E_RECEIVER_SERVICE_TEST,
                   "Engines/ReceiverServiceTest.AStopDuringAStormLeavesNothingReadUntold/SQLite",
                   "sinkhost"},
        // Both: an SMTP peer and the receiver service, under the console's windows.
        KilledCase{"ConsoleScenario", E2E_CONSOLE_SCENARIO_TEST,
                   "Engines/ConsoleScenarioTest."
                   "TrapsShowLiveAreCategorisedFilteredAlertedAndAcknowledged/SQLite",
                   "sinkhost"}),
    [](const ::testing::TestParamInfo<KilledCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace cvd::e2e
