// The shells as services under the machine's service manager: the target's start, the
// status reports, the stop, a target that fails on its own, bqvshell's stop event and
// close grace, and the debug mode's Ctrl+C.
#include <gmock/gmock.h>

#include "platform/eventlog/event_log.h"
#include "services/shell/shell_kind.h"
#include "services/tests/services_fixture.h"
#include "testsupport/background_program.h"

namespace cvd::services {
// Shows the shell by name in test output.
inline void PrintTo(ShellKind kind, std::ostream* out) {
  *out << (kind == ShellKind::Extended ? "bqvshell" : "procwarden");
}
}  // namespace cvd::services

namespace cvd::services::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Runs the shells as service programs and follows them through the manager's status, the target's
// pid file and the event log. GetParam chooses the shell: the ShellServiceTest cases run for both
// kinds, the BqvShellTest cases for Extended alone. Most cases register a service with Create,
// start it and poll with WaitFor, since the shell and its target change state in processes of
// their own. The debug cases register a service too, but run the shell directly from a command
// line.
const char* ShellProgram(ShellKind kind) {
  return kind == ShellKind::Extended ? BQVSHELL : PROCWARDEN;
}

class ShellServiceTest : public ServicesTest, public ::testing::WithParamInterface<ShellKind> {
 protected:
  // A service whose program is the shell, with `target` as its Application (none when empty).
  service::ScHandle Create(const std::string& name, const std::filesystem::path& target) {
    service::ServiceConfig config;
    config.imagePath = ShellProgram(GetParam());
    service::ScHandle handle =
        service::CreateService(manager_, name, service::kServiceAllAccess, config);
    // An empty path leaves the Parameters key uncreated, which is how a case gets a service
    // without an Application value.
    if (!target.empty()) SetApplication(name, target);
    return handle;
  }
  // The error entries the shell wrote under the service's name.
  std::vector<std::vector<std::string>> ErrorEntries(const std::string& name) {
    std::vector<std::vector<std::string>> entries;
    for (const auto& entry : eventlog::ReadEventLog(eventlog::EventLogFile(Root()))) {
      // The cases of one test process share a machine state folder and so its event log. Filtering
      // by the unique service name keeps entries of other cases out.
      if (entry.source != name) continue;
      EXPECT_EQ(entry.type, eventlog::kError);
      EXPECT_EQ(entry.eventId, 0u);
      EXPECT_EQ(entry.category, 0);
      entries.push_back(entry.strings);
    }
    return entries;
  }
  // Looks at the process recorded in the service's run folder, which is the shell, whereas
  // TargetRuns looks at the program the shell started.
  bool ShellRuns(const std::string& name) {
    auto launch = service::RunFolder(Root(), name).readLaunch();
    return launch && process::IsAlive(*launch);
  }
};

TEST_P(ShellServiceTest, RunsTheTargetUntilTheServiceIsStopped) {
  std::string name = ServiceName("Svc");
  service::ScHandle handle = Create(name, TargetScript("run"));
  ASSERT_TRUE(service::StartService(handle));
  ASSERT_TRUE(WaitForState(name, service::kRunning));
  ASSERT_TRUE(WaitFor([&] { return TargetRuns(); }));
  service::ServiceStatus running = Status(name);
  EXPECT_EQ(running.serviceType, service::kWin32OwnProcess);
  EXPECT_EQ(running.controlsAccepted, service::kAcceptStop);
  // A settled state reports no progress: a check point or wait hint other than 0 belongs to a
  // pending start or stop.
  EXPECT_EQ(running.checkPoint, 0u);
  EXPECT_EQ(running.waitHint, 0u);

  service::ServiceStatus status;
  ASSERT_TRUE(service::ControlService(handle, service::kControlStop, status));
  ASSERT_TRUE(WaitForState(name, service::kStopped));
  // Read afresh, because ControlService filled the status at the time of the request, when the
  // stop need not have been finished.
  status = Status(name);
  EXPECT_EQ(status.win32ExitCode, 0u);
  EXPECT_EQ(status.serviceSpecificExitCode, 0u);
  // The target must already be gone when the service reports stopped, so there is no wait. The
  // shell itself may live a little longer, as it still has to return after its last report, so the
  // next check polls.
  EXPECT_FALSE(TargetRuns());
  EXPECT_TRUE(WaitFor([&] { return !ShellRuns(name); }));
  EXPECT_TRUE(ErrorEntries(name).empty());
}

TEST_P(ShellServiceTest, ATargetThatEndsByItselfFailsTheService) {
  std::string name = ServiceName("Svc");
  auto target = TargetScript("exit", "3");
  service::ScHandle handle = Create(name, target);
  ASSERT_TRUE(service::StartService(handle));
  ASSERT_TRUE(WaitForState(name, service::kStopped));
  service::ServiceStatus status = Status(name);
  // The target's own code travels in the second field: for exit code 3 the service reports the
  // service-specific error (1066) and 3 beside it. The event log entry carries the same two
  // numbers.
  EXPECT_EQ(status.win32ExitCode, static_cast<std::uint32_t>(win32::kErrorServiceSpecificError));
  EXPECT_EQ(status.serviceSpecificExitCode, 3u);
  EXPECT_THAT(ErrorEntries(name),
              ElementsAre(ElementsAre(name + " error: 1066",
                                      target.string() + " ended with exit code 3.")));
}

// Two causes end in the same code, file not found (2): no Application value at all, and one that
// names a missing program. Only the logged text tells them apart.
TEST_P(ShellServiceTest, AServiceWithoutApplicationStopsAtOnceWithAnError) {
  std::string name = ServiceName("Svc");
  service::ScHandle handle = Create(name, {});
  ASSERT_TRUE(service::StartService(handle));
  ASSERT_TRUE(WaitForState(name, service::kStopped));
  EXPECT_EQ(Status(name).win32ExitCode, static_cast<std::uint32_t>(win32::kErrorFileNotFound));
  EXPECT_THAT(ErrorEntries(name),
              ElementsAre(ElementsAre(name + " error: 2", "Could not read Application value in " +
                                                              ParametersKey(name) + " key")));

  SetApplication(name, work_ / "no-such-program");
  ASSERT_TRUE(service::StartService(handle));
  ASSERT_TRUE(WaitForState(name, service::kStopped));
  EXPECT_EQ(Status(name).win32ExitCode, static_cast<std::uint32_t>(win32::kErrorFileNotFound));
  // The log now also holds the entry of the first start, so the last one is examined; its second
  // string is the message after the "error:" line.
  EXPECT_THAT(ErrorEntries(name).back().at(1),
              HasSubstr("Could not start " + (work_ / "no-such-program").string()));
}

TEST_P(ShellServiceTest, DebugRunsTheTargetUntilCtrlC) {
  std::string name = ServiceName("Svc");
  // Registers the service so that the shell finds its Application value. The manager does not
  // start it, since the shell is run from the command line below.
  Create(name, TargetScript("run"));
  cvd::testing::BackgroundProgram shell({ShellProgram(GetParam()), "-debug", name},
                                        work_ / "console.txt");
  ASSERT_TRUE(WaitFor([&] { return TargetRuns(); }));
  // SIGINT is what a terminal sends for Ctrl+C.
  shell.signal(SIGINT);
  ASSERT_TRUE(WaitFor([&] { return shell.exited(); }));
  int status = shell.stop();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_FALSE(TargetRuns());
  std::string expected = "Debugging " + name + ".\n";
  // Only procwarden announces the stop on the console. The whole file is compared, so an extra
  // line from bqvshell would fail as well.
  if (GetParam() == ShellKind::Plain) expected += "Stopping " + name + ".\n";
  EXPECT_EQ(FileText(work_ / "console.txt"), expected);
  EXPECT_TRUE(ErrorEntries(name).empty());
}

// SIGKILL cannot be caught, so the shell gets no chance to end its target. The target mode ignores
// close requests, so a polite request alone would not make it end either.
TEST_P(ShellServiceTest, AKilledShellTakesItsTargetWithIt) {
  std::string name = ServiceName("Svc");
  Create(name, TargetScript("ignore-close"));
  cvd::testing::BackgroundProgram shell({ShellProgram(GetParam()), "-debug", name},
                                        work_ / "console.txt");
  ASSERT_TRUE(WaitFor([&] { return TargetRuns(); }));
  shell.signal(SIGKILL);
  ASSERT_TRUE(WaitFor([&] { return shell.exited(); }));
  EXPECT_TRUE(WaitFor([&] { return !TargetRuns(); }));
}

// The last argument replaces the parameter's index in the test names with the shell's name, which
// may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Shells, ShellServiceTest,
                         ::testing::Values(ShellKind::Extended, ShellKind::Plain),
                         [](const auto& info) {
                           return info.param == ShellKind::Extended ? "bqvshell" : "procwarden";
                         });

using BqvShellTest = ShellServiceTest;

// A target that watches its stop event ends by itself; one that ignores the close request is
// ended after the grace. Either way the service stops cleanly and nothing runs on.
TEST_P(BqvShellTest, AStopLetsTheTargetCloseBeforeItIsEnded) {
  const struct {
    const char* mode;
    bool endsByItself;
  } cases[] = {{"watch-stop", true}, {"ignore-close", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    std::string name = ServiceName("Bqv");
    // Both rounds share the work folder. A pid file or marker left by the first round could be
    // taken for the second target's, and the marker would make the "ignore-close" round fail.
    std::filesystem::remove(work_ / "pid");
    std::filesystem::remove(work_ / "saw-stop-event");
    service::ScHandle handle = Create(name, TargetScript(c.mode));
    ASSERT_TRUE(service::StartService(handle));
    ASSERT_TRUE(WaitFor([&] { return TargetRuns(); }));
    service::ServiceStatus status;
    ASSERT_TRUE(service::ControlService(handle, service::kControlStop, status));
    ASSERT_TRUE(WaitForState(name, service::kStopped));
    // The exit code is 0 in both rounds: a target ended by force after a requested stop does not
    // count as a failure.
    EXPECT_EQ(Status(name).win32ExitCode, 0u);
    EXPECT_FALSE(TargetRuns());
    // The marker tells the two ways of ending apart: it must exist after "watch-stop", whose
    // target saw the event, and be absent after "ignore-close".
    EXPECT_EQ(std::filesystem::exists(work_ / "saw-stop-event"), c.endsByItself);
  }
}

// BqvShellTest is an alias of the same fixture class but a suite name of its own, so it needs its
// own instantiation, and procwarden is left out of the stop event case.
INSTANTIATE_TEST_SUITE_P(Shells, BqvShellTest, ::testing::Values(ShellKind::Extended),
                         [](const auto&) { return std::string("bqvshell"); });

}  // namespace
}  // namespace cvd::services::testing
