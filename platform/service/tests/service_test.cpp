/*
 * Drives the service manager functions against a registry and state folder under a temporary root,
 * with real child processes running the test service program. The fixture points the environment
 * at that root, opens the manager and afterwards kills what a case left running. A case creates a
 * service in a chosen mode, acts on it through its handle, and checks the result, the last error
 * and the state read back. The child leaves files in the work folder that show what reached it.
 * State changes take time, so cases wait, within a limit, before checking them.
 */
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <thread>

#include <gtest/gtest.h>

#include "platform/registry/registry.h"
#include "platform/service/run_state.h"
#include "platform/service/service_dispatcher.h"
#include "platform/service/service_manager.h"
#include "platform/service/service_wait.h"
#include "testsupport/temp_dir.h"

namespace cvd::service {
namespace {

using namespace std::chrono_literals;

// A file that cannot be opened reads as empty text, so a comparison with its expected content
// fails instead of throwing.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class ServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Short time-outs, so the cases about services that do not answer end soon.
    reg::Registry registry = reg::Registry::Open(root_.path());
    reg::Key control;
    ASSERT_EQ(
        registry.createKey(reg::Hive::LocalMachine, kControlKey, reg::access::kAllAccess, control),
        0);
    ASSERT_EQ(control.set(kPipeTimeoutValue, reg::Value::Dword(5000)), 0);
    // The child writes its files here with plain output streams, which do not create folders, so
    // the folder must exist before a start.
    std::filesystem::create_directories(work_);
    manager_ = OpenSCManager(kManagerAllAccess);
    ASSERT_TRUE(manager_);
  }

  // Looks only at the two names listed, so a case that starts a service under another name must
  // add it here.
  void TearDown() override {
    // End whatever a case left running.
    for (const char* name : {"Kx Receiver", "Svc"}) {
      auto launch = RunFolder(root_.path(), name).readLaunch();
      // The identity holds a start time besides the pid. Without the check, a stale record such as
      // the one the pid reuse case writes could send SIGKILL to the test process itself.
      if (launch && process::IsAlive(*launch)) kill(launch->pid, SIGKILL);
    }
  }

  // Gives "<program>" mode "<root>/work folder". The quotes keep the blank in the folder from
  // splitting it, so the child finds the mode in argv[1] and the whole folder in argv[2].
  std::string imagePath(const std::string& mode) const {
    return "\"" + std::string(TEST_SERVICE) + "\" " + mode + " \"" + work_.string() + "\"";
  }

  // Sets only the image path; the configuration case checks what the untouched fields read back
  // as.
  ScHandle create(const std::string& name, const std::string& mode) {
    ServiceConfig config;
    config.imagePath = imagePath(mode);
    return CreateService(manager_, name, kServiceAllAccess, config);
  }

  ServiceStatus query(const ScHandle& service) {
    ServiceStatus status;
    EXPECT_TRUE(QueryServiceStatus(service, status));
    return status;
  }

  // Member order matters: env_ and work_ are built from root_, and destruction in reverse drops
  // the manager handle and the environment setting before the folder.
  testing::TempDir root_;
  testing::ScopedEnv env_{reg::Registry::kRootVariable, root_.path().string()};
  std::filesystem::path work_ = root_ / "work folder";  // a blank in a service argument
  ScHandle manager_;
};

// One service through its life: each step is an action, the result and last error it gives,
// and the state the service reads afterwards.
TEST_F(ServiceTest, TransitionTable) {
  ScHandle service;
  ServiceStatus status;
  struct Step {
    const char* what;
    std::function<bool()> action;
    bool ok;
    long error;
    std::uint32_t stateAfter;
  } steps[] = {
      {"create",
       [&] {
         // Kept in the outer variable, since the later steps and the query after each step go
         // through this one handle.
         service = create("Kx Receiver", "run");
         return bool(service);
       },
       true, 0, kStopped},
      {"create again", [&] { return bool(create("Kx Receiver", "run")); }, false,
       win32::kErrorServiceExists, kStopped},
      {"stop before start", [&] { return ControlService(service, kControlStop, status); }, false,
       win32::kErrorServiceNotActive, kStopped},
      {"start",
       [&] {
         // A blank and a quote inside arguments show that each arrives whole and unchanged; the
         // args file is compared further down.
         return StartService(service, {"a b", "c\"d"});
       },
       true, 0, kRunning},
      {"start again", [&] { return StartService(service); }, false,
       win32::kErrorServiceAlreadyRunning, kRunning},
      {"interrogate", [&] { return ControlService(service, kControlInterrogate, status); }, true, 0,
       kRunning},
      {"pause (not accepted)", [&] { return ControlService(service, kControlPause, status); },
       false, win32::kErrorServiceCannotAcceptCtrl, kRunning},
      {"unknown control", [&] { return ControlService(service, 77, status); }, false,
       win32::kErrorInvalidServiceControl, kRunning},
      {"stop",
       [&] {
         // A successful control only means that the handler took it. The service reports stopped
         // later from its main routine, hence the wait.
         return ControlService(service, kControlStop, status) &&
                WaitForServiceState(service, kStopped, 10s, status);
       },
       true, 0, kStopped},
      {"stop again", [&] { return ControlService(service, kControlStop, status); }, false,
       win32::kErrorServiceNotActive, kStopped},
      {"start after stop", [&] { return StartService(service); }, true, 0, kRunning},
      {"delete while running", [&] { return DeleteService(service); }, true, 0, kRunning},
      {"delete again", [&] { return DeleteService(service); }, false,
       win32::kErrorServiceMarkedForDelete, kRunning},
      {"create while marked", [&] { return bool(create("Kx Receiver", "run")); }, false,
       win32::kErrorServiceMarkedForDelete, kRunning},
      {"stop marked",
       [&] {
         // This stop also completes the deletion requested earlier, which the checks after the
         // loop rely on.
         return ControlService(service, kControlStop, status) &&
                WaitForServiceState(service, kStopped, 10s, status);
       },
       true, 0, kStopped},
  };
  // The steps build on each other: each starts from the state the one before it left, so their
  // order cannot be changed freely.
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    // A value that no step expects, so a call that fails without setting an error cannot pass on
    // one left by an earlier step.
    win32::SetLastError(-1);
    bool ok = step.action();
    EXPECT_EQ(ok, step.ok);
    // The error is compared only for a failing step; the 0 in the successful rows is not checked.
    if (!step.ok) {
      EXPECT_EQ(win32::GetLastError(), step.error);
    }
    // A start may return while the service is still starting, so a step that should end in running
    // gets up to 10 s to reach it.
    status = query(service);
    if (step.stateAfter == kRunning && status.currentState != kRunning)
      WaitForServiceState(service, kRunning, 10s, status);
    EXPECT_EQ(status.currentState, step.stateAfter);
    // Matches the step's exact text, so "stop again" and "stop marked" skip these checks. Renaming
    // the step would drop them silently.
    if (std::string(step.what) == "stop") {
      EXPECT_EQ(ReadFile(work_ / "handler-ran"), "stop\n");
      EXPECT_EQ(status.win32ExitCode, 0u);
    }
    if (std::string(step.what) == "start") {
      // Waits up to 500 x 10 ms = 5 s. The child writes args.new and renames it, so once args
      // exists its content is complete.
      for (int i = 0; i < 500 && !std::filesystem::exists(work_ / "args"); ++i)
        std::this_thread::sleep_for(10ms);
      EXPECT_EQ(ReadFile(work_ / "args"), "Kx Receiver\na b\nc\"d\n");
      EXPECT_EQ(status.controlsAccepted, kAcceptStop);
    }
  }
  // Gone once it stopped: its definition and its run state.
  EXPECT_FALSE(OpenService(manager_, "Kx Receiver", kServiceQueryStatus));
  EXPECT_EQ(win32::GetLastError(), win32::kErrorServiceDoesNotExist);
  reg::Key key;
  EXPECT_EQ(reg::Registry::Open(root_.path())
                .openKey(reg::Hive::LocalMachine, std::string(kServicesKey) + "\\Kx Receiver",
                         reg::access::kRead, key),
            win32::kErrorFileNotFound);
  // The run folder goes too, even though this case still holds its service handle open.
  EXPECT_FALSE(std::filesystem::exists(root_ / "services" / "Kx Receiver"));
  // And the name can be used again.
  EXPECT_TRUE(create("Kx Receiver", "run"));
}

TEST_F(ServiceTest, ServiceThatDiesOrWhosePidIsReusedReadsStoppedWithAnError) {
  // This mode reports running and then exits with 3 without reporting stopped, so the error
  // expected below is the manager's own, not the child's exit code.
  ScHandle service = create("Svc", "die");
  ASSERT_TRUE(StartService(service));
  ServiceStatus status;
  ASSERT_TRUE(WaitForServiceState(service, kStopped, 10s, status));
  EXPECT_EQ(status.win32ExitCode, win32::kErrorProcessAborted);
  EXPECT_EQ(status.controlsAccepted, 0u);

  // A launch record whose pid now names another live process (this one, started at
  // another time) is a service that is no longer there.
  RunFolder folder(root_.path(), "Svc");
  process::Identity self = process::IdentityOf(getpid());
  // Same pid, other start time: the pid alone would look alive.
  process::Identity stale{self.pid, self.startTime + 12345};
  ASSERT_TRUE(folder.writeLaunch(stale));
  ReportedStatus running;
  // Status and launch record name the same stale identity, so they agree with each other and only
  // the start time gives them away.
  running.process = stale;
  running.status.currentState = kRunning;
  running.status.controlsAccepted = kAcceptStop;
  ASSERT_TRUE(folder.writeStatus(running));
  status = query(service);
  EXPECT_EQ(status.currentState, kStopped);
  EXPECT_EQ(status.win32ExitCode, win32::kErrorProcessAborted);
  EXPECT_FALSE(ControlService(service, kControlStop, status));
  EXPECT_EQ(win32::GetLastError(), win32::kErrorServiceNotActive);
  // Nothing was sent to this process, and a new start is allowed.
  ASSERT_TRUE(ChangeServiceConfig(service, {.imagePath = imagePath("run"), .displayName = {}}));
  // The image path now uses the "run" mode, as "die" would exit again before it could be stopped.
  EXPECT_TRUE(StartService(service));
  EXPECT_TRUE(WaitForServiceState(service, kRunning, 10s, status));
  EXPECT_TRUE(ControlService(service, kControlStop, status));
  EXPECT_TRUE(WaitForServiceState(service, kStopped, 10s, status));
}

// "services" swapped for a link to another folder (the state folder is the administrators'
// group's): a start is refused, and neither it, the service's stop, nor its deletion writes,
// makes or removes anything where the link leads.
TEST_F(ServiceTest, RunStateFollowsNoLinkInPlaceOfTheServicesFolder) {
  ScHandle service = create("Svc", "run");
  ASSERT_TRUE(service);
  const auto elsewhere = root_ / "elsewhere";
  std::filesystem::create_directories(elsewhere / "Svc");
  for (const char* name : {"status", "launch", "arguments", "control"})
    std::ofstream(elsewhere / "Svc" / name) << "root's own\n";
  // Maps each path below the folder to its content, with a marker for folders, so an added,
  // removed or changed entry makes two snapshots differ.
  auto contents = [&] {
    std::map<std::string, std::string> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(elsewhere))
      found[entry.path().lexically_relative(elsewhere).string()] =
          entry.is_directory() ? "(folder)" : ReadFile(entry.path());
    return found;
  };
  const auto before = contents();
  // The real folder has to go first, because a link cannot be made over an existing name.
  std::filesystem::remove_all(root_ / "services");
  std::filesystem::create_directory_symlink(elsewhere, root_ / "services");

  EXPECT_FALSE(StartService(service));
  EXPECT_EQ(win32::GetLastError(), win32::kErrorAccessDenied);
  ServiceStatus status;
  EXPECT_FALSE(ControlService(service, kControlStop, status));
  // Calls the run folder directly as well, since the service in this case never gets started to
  // write a status itself.
  RunFolder folder(root_.path(), "Svc");
  EXPECT_FALSE(folder.writeStatus({}));
  EXPECT_FALSE(folder.readStatus());
  folder.clearStatus();
  EXPECT_TRUE(DeleteService(service));
  // Released before the comparison, so that anything done on closing the handle is covered too.
  service = {};
  EXPECT_EQ(contents(), before);
  // The link must also survive: deleting the service may not remove it or put a folder in its
  // place.
  EXPECT_TRUE(std::filesystem::is_symlink(root_ / "services"));
}

TEST_F(ServiceTest, StartFailuresGiveTheirErrorWithoutHanging) {
  struct Case {
    const char* what;
    std::string imagePath;
    long error;
  } cases[] = {
      {"missing image", "\"" + (root_ / "no such program").string() + "\" run x",
       win32::kErrorFileNotFound},
      {"image is a folder", "\"" + root_.path().string() + "\"", win32::kErrorAccessDenied},
      {"exits before connecting", imagePath("exit-early"), win32::kErrorProcessAborted},
      {"never connects", imagePath("never-connect"), win32::kErrorServiceRequestTimeout},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ServiceConfig config;
    config.imagePath = c.imagePath;
    ScHandle service = CreateService(manager_, "Svc", kServiceAllAccess, config);
    ASSERT_TRUE(service);
    EXPECT_FALSE(StartService(service));
    EXPECT_EQ(win32::GetLastError(), c.error);
    ServiceStatus status = query(service);
    EXPECT_EQ(status.currentState, kStopped);
    // There may be no launch record, for instance when the image could not be run, and then there
    // is no process to check.
    auto launch = RunFolder(root_.path(), "Svc").readLaunch();
    if (launch) {
      // Allows 5 s for the process to go. The "never-connect" mode sleeps for 120 s, so finding it
      // gone this early means that it was ended.
      for (int i = 0; i < 500 && process::IsAlive(*launch); ++i) std::this_thread::sleep_for(10ms);
      EXPECT_FALSE(process::IsAlive(*launch));  // a service that never connected is ended
    }
    // Frees the name for the next row, which creates "Svc" again.
    ASSERT_TRUE(DeleteService(service));
  }
}

TEST_F(ServiceTest, StopThatTheServiceIgnoresIsBoundedByTheTimeOut) {
  ScHandle service = create("Svc", "ignore-stop");
  ASSERT_TRUE(StartService(service));
  ServiceStatus status;
  ASSERT_TRUE(WaitForServiceState(service, kRunning, 10s, status));
  EXPECT_TRUE(ControlService(service, kControlStop, status));  // the handler ran and returned
  // The handler returned without reporting anything, so the state stays running and the wait runs
  // out.
  EXPECT_FALSE(WaitForServiceState(service, kStopped, 300ms, status));
  EXPECT_EQ(win32::GetLastError(), win32::kErrorServiceRequestTimeout);
  EXPECT_EQ(status.currentState, kRunning);
}

// A stop that keeps reporting progress but never ends is waited for only as long as the
// caller's bound allows (the restarts of the console and the MIB window cover the rest).
TEST_F(ServiceTest, StopAndWaitFollowsProgressNoLongerThanTheBound) {
  ScHandle service = create("Svc", "creep-stop");
  ASSERT_TRUE(StartService(service));
  ServiceStatus status;
  ASSERT_TRUE(WaitForServiceState(service, kRunning, 10s, status));
  // The mode's hint of 3000 ms gives a tenth of 300 ms, raised to the 1 s minimum between polls.
  // The check-point starts at 1 and grows every 100 ms, so it is well above 2 when the 2 s bound
  // ends the wait.
  EXPECT_FALSE(StopAndWait(service, 2s));
  status = query(service);
  EXPECT_EQ(status.currentState, kStopPending);
  EXPECT_GT(status.checkPoint, 2u);  // it went on making progress: only the bound ended the wait
}

// A service that gives no wait hint while it stops (as the service shells do) is waited for
// up to the caller's bound, not given up on at the first poll without progress.
TEST_F(ServiceTest, StopAndWaitWaitsForAServiceWithoutAWaitHintUpToTheBound) {
  ScHandle service = create("Svc", "slow-stop-no-hint");
  ASSERT_TRUE(StartService(service));
  ServiceStatus status;
  ASSERT_TRUE(WaitForServiceState(service, kRunning, 10s, status));
  // The stop takes about 1.5 s and polls are at most 100 ms apart, so this returns long before 30
  // s.
  EXPECT_TRUE(StopAndWait(service, 30s));
  EXPECT_EQ(query(service).currentState, kStopped);
}

TEST_F(ServiceTest, ControlWhoseHandlerNeverReturnsTimesOut) {
  ScHandle service = create("Svc", "block-handler");
  ASSERT_TRUE(StartService(service));
  ServiceStatus status;
  ASSERT_TRUE(WaitForServiceState(service, kRunning, 10s, status));
  reg::Key control;
  ASSERT_EQ(reg::Registry::Open(root_.path())
                .openKey(reg::Hive::LocalMachine, kControlKey, reg::access::kAllAccess, control),
            0);
  // Lowered only once the service runs, so the start had the full 5000 and just the control below
  // gets the short limit.
  ASSERT_EQ(control.set(kPipeTimeoutValue, reg::Value::Dword(300)), 0);
  EXPECT_FALSE(ControlService(service, kControlStop, status));
  EXPECT_EQ(win32::GetLastError(), win32::kErrorServiceRequestTimeout);
  // The handler blocks before it reports anything, so running is still the last state known.
  EXPECT_EQ(status.currentState, kRunning);
}

TEST_F(ServiceTest, ConfigurationAccessRightsAndNames) {
  ScHandle service = create("Svc", "run");
  ServiceConfig config;
  ASSERT_TRUE(QueryServiceConfig(service, config));
  EXPECT_EQ(config.displayName, "Svc");
  EXPECT_EQ(config.startType, kDemandStart);
  EXPECT_EQ(config.serviceType, kWin32OwnProcess);
  // The empty image path leaves the stored one as it was, which the check of imagePath below
  // confirms.
  ASSERT_TRUE(ChangeServiceConfig(
      service, {.startType = kDisabled, .imagePath = {}, .displayName = "Shown Name"}));
  ASSERT_TRUE(QueryServiceConfig(service, config));
  EXPECT_EQ(config.displayName, "Shown Name");
  EXPECT_EQ(config.imagePath, imagePath("run"));
  EXPECT_FALSE(StartService(service));
  EXPECT_EQ(win32::GetLastError(), win32::kErrorServiceDisabled);

  // The definition is kept as Windows keeps it.
  reg::Key key;
  ASSERT_EQ(reg::Registry::Open(root_.path())
                .openKey(reg::Hive::LocalMachine, std::string(kServicesKey) + "\\Svc",
                         reg::access::kRead, key),
            0);
  reg::Value value;
  ASSERT_EQ(key.query("ImagePath", value), 0);
  EXPECT_EQ(value.type, reg::ValueType::ExpandString);
  ASSERT_EQ(key.query("Start", value), 0);
  EXPECT_EQ(value.dword(), kDisabled);
  ASSERT_EQ(key.query("Type", value), 0);
  EXPECT_EQ(value.dword(), kWin32OwnProcess);

  ScHandle readOnly = OpenService(manager_, "Svc", kServiceQueryStatus);
  ASSERT_TRUE(readOnly);
  // The service is still disabled here, yet the error is access denied: the handle's rights are
  // checked before the start type.
  EXPECT_FALSE(StartService(readOnly));
  EXPECT_EQ(win32::GetLastError(), win32::kErrorAccessDenied);
  EXPECT_FALSE(DeleteService(readOnly));
  EXPECT_EQ(win32::GetLastError(), win32::kErrorAccessDenied);
  ScHandle connectOnly = OpenSCManager(kManagerConnect);
  EXPECT_FALSE(CreateService(connectOnly, "Other", kServiceAllAccess,
                             ServiceConfig{.displayName = {}, .imagePath = "/bin/true"}));
  EXPECT_EQ(win32::GetLastError(), win32::kErrorAccessDenied);

  EXPECT_FALSE(OpenService(manager_, "Nope", kServiceAllAccess));
  EXPECT_EQ(win32::GetLastError(), win32::kErrorServiceDoesNotExist);
  // The name becomes a registry key and a folder name, so empty names and names with separators
  // are refused; "../x" would otherwise lead out of the services folder.
  for (const char* bad : {"", "a\\b", "../x"}) {
    EXPECT_FALSE(CreateService(manager_, bad, kServiceAllAccess,
                               ServiceConfig{.displayName = {}, .imagePath = "/bin/true"}))
        << bad;
    EXPECT_EQ(win32::GetLastError(), win32::kErrorInvalidName);
  }
  EXPECT_TRUE(DeleteService(service));  // stopped: removed at once
  EXPECT_FALSE(OpenService(manager_, "Svc", kServiceQueryStatus));
}

TEST_F(ServiceTest, DispatcherOfAProgramNotStartedByTheManagerCannotConnect) {
  // Overrides whatever value the test's own environment holds for the length of this case.
  testing::ScopedEnv noName(kServiceNameVariable, "");
  EXPECT_FALSE(StartServiceCtrlDispatcher([](const std::vector<std::string>&) {}));
  EXPECT_EQ(win32::GetLastError(), win32::kErrorFailedServiceControllerConnect);
  // A handle of 0 means that registration failed; the test service's main routine checks for it
  // too.
  EXPECT_EQ(RegisterServiceCtrlHandler("x", [](std::uint32_t) {}), 0u);
}

}  // namespace
}  // namespace cvd::service
