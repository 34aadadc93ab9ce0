// A test case killed while the programs it started run, as CI's time-out kills it: a few
// seconds later none of them runs any more, neither a peer it started as its child (with an
// environment of its own, as net-snmp's are) nor a service started detached through the
// service manager, nor those of a case that a killed case ran. Each case runs in a program of
// its own with a variable of this test in its environment, which every program it starts
// inherits but one started with an environment of its own; this test finds those as the
// case's children.
#include <gmock/gmock.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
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
  // One of a program started before: once that runs, the case's program is stopped (it kills
  // nothing it started meanwhile), while what it started runs on.
  const char* stopped = nullptr;
};
void PrintTo(const KilledCase& killed, std::ostream* out) { *out << killed.name; }

// The children of process `parent` that run now.
std::vector<pid_t> ChildrenOf(pid_t parent) {
  std::vector<pid_t> children;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string stat = FileText(entry.path() / "stat");
    const std::size_t command = stat.rfind(')');
    if (command == std::string::npos) continue;
    std::istringstream fields(stat.substr(command + 1));
    char state = 0;
    pid_t parentOfIt = 0;
    if (fields >> state >> parentOfIt && parentOfIt == parent) children.push_back(std::stoi(name));
  }
  return children;
}

// True once the process of `pidfd` has ended.
bool Ended(int pidfd) {
  pollfd ended{pidfd, POLLIN, 0};
  return poll(&ended, 1, 0) == 1;
}

class KilledCaseTest : public ::testing::TestWithParam<KilledCase> {
 protected:
  // Whatever the outcome, nothing of this test stays on the machine.
  void TearDown() override {
    for (const auto& [pid, pidfd] : seen_) {
      syscall(SYS_pidfd_send_signal, pidfd, SIGKILL, nullptr, 0);
      close(pidfd);
    }
    EXPECT_TRUE(cvd::testing::EndProcessesWithEnvironment(mark_.c_str()));
  }

  // The programs of the case that run now, as "<pid>: <command line>": those that carry the
  // mark, and those seen so far as children of the case's program, `test` (0: no longer
  // running).
  std::vector<std::string> Running(pid_t test = 0) {
    std::vector<pid_t> found = ProcessesWithEnvironment(mark_);
    if (test > 0) {
      const std::vector<pid_t> children = ChildrenOf(test);
      found.insert(found.end(), children.begin(), children.end());
    }
    for (pid_t pid : found) {
      auto known = seen_.find(pid);
      if (known != seen_.end() && !Ended(known->second)) continue;
      const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
      if (pidfd < 0) continue;
      if (known == seen_.end()) known = seen_.emplace(pid, -1).first;
      if (known->second >= 0) close(known->second);
      known->second = pidfd;
    }
    std::vector<std::string> running;
    for (const auto& [pid, pidfd] : seen_) {
      if (Ended(pidfd)) continue;
      std::string command = FileText("/proc/" + std::to_string(pid) + "/cmdline");
      std::replace(command.begin(), command.end(), '\0', ' ');
      running.push_back(std::to_string(pid) + ": " + command);
    }
    return running;
  }

  cvd::testing::TempDir dir_;
  std::map<pid_t, int> seen_;  // pidfd of each program of the case seen
  // Named by this process: a case of this test that this test runs holds its own besides.
  const std::string mark_ =
      "CVD_KILLED_CASE_" + std::to_string(getpid()) + "=" + std::string(GetParam().name);
};

TEST_P(KilledCaseTest, LeavesNoProgramRunning) {
  // The case's temporary folders in this one, which goes with this case: killed, the case
  // removes none of its own.
  const auto temporary = dir_ / "tmp";
  std::filesystem::create_directory(temporary);
  std::vector<std::string> environment;
  for (char** e = environ; *e != nullptr; ++e)
    if (!std::string_view(*e).starts_with("TMPDIR=")) environment.emplace_back(*e);
  environment.push_back("TMPDIR=" + temporary.string());
  environment.push_back(mark_);
  const auto log = dir_ / "case.log";
  // The case runs again and again until it is killed: one shorter than a poll of the wait below
  // (net-snmp's trap receiver lives a few tenths of a second) is still seen running.
  cvd::testing::BackgroundProgram test(
      {GetParam().program, std::string("--gtest_filter=") + GetParam().filter, "--gtest_repeat=-1"},
      log, &environment);
  const auto runs = [&] {
    const auto running = Running(test.pid());
    const auto any = [&](const char* piece) {
      return piece != nullptr &&
             std::any_of(running.begin(), running.end(), [&](const std::string& command) {
               return command.find(piece) != std::string::npos;
             });
    };
    if (any(GetParam().stopped)) test.signal(SIGSTOP);
    return any(GetParam().running);
  };
  const bool running =
      WaitUntil([&] { return test.exited() || runs(); }, std::chrono::minutes(2)) && !test.exited();
  test.signal(SIGKILL);
  const int status = test.stop();
  ASSERT_TRUE(running) << "the case never ran " << GetParam().running << ":\n" << FileText(log);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
      << "the case ended before it was killed:\n"
      << FileText(log);

  EXPECT_TRUE(WaitUntil([&] { return Running().empty(); }, std::chrono::seconds(30)))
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
                   "sinkhost"},
        // net-snmp's agent and trap receiver, children started with an environment of their
        // own.
        KilledCase{"Snmpd", SNMP_TEST, "SnmpdPeer.WalksEqualWhatSnmpbulkwalkPrints",
                   "/usr/sbin/snmpd "},
        KilledCase{"Snmptrapd", SNMP_TEST, "NetSnmpPeer.SnmptrapdDecodesOurTrap",
                   "/usr/sbin/snmptrapd "},
        // This test's receiver service case, killed while the case it runs runs: the programs
        // of that case end too.
        KilledCase{"KilledCase", "/proc/self/exe",
                   "Cases/KilledCaseTest.LeavesNoProgramRunning/ReceiverService", "sinkhost",
                   "ReceiverServiceTest"}),
    [](const ::testing::TestParamInfo<KilledCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace cvd::e2e
