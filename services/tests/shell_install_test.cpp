// Installing and removing services from the command line of each shell, against the
// machine's service manager and registry, and the exit codes of the command lines.
#include <gmock/gmock.h>
#include <pwd.h>
#include <unistd.h>

#include <regex>

#include "services/tests/services_fixture.h"

namespace cvd::services::testing {
namespace {

using ::testing::ContainsRegex;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;

std::string Text(const reg::Value& value) { return value.text().value_or("<none>"); }
std::uint32_t Number(const reg::Value& value) { return value.dword().value_or(0xDEAD); }

class ShellInstallTest : public ServicesTest {
 protected:
  // The install log's lines, each checked for its time stamp and returned without it.
  std::vector<std::string> InstallLog() {
    std::vector<std::string> lines;
    std::istringstream in(FileText(work_ / "bqvinstlog.txt"));
    const std::regex stamped(R"(\[\d\d/\d\d/\d\d \d\d:\d\d:\d\d\] (.*))");
    // A line without a valid stamp fails the expectation but is still returned whole: after a
    // failed match m is empty, so the size check keeps m[1] from being used and the caller's list
    // comparison shows the odd line.
    for (std::string line; std::getline(in, line);) {
      std::smatch m;
      EXPECT_TRUE(std::regex_match(line, m, stamped)) << line;
      lines.push_back(m.size() > 1 ? m[1].str() : line);
    }
    return lines;
  }
};

// The codes fall into three groups: 2 for a command line that does not parse, 1 for an operation
// that failed (removing a service that does not exist), and 0 for an unknown verb, which does
// nothing and is not reported as a failure.
TEST_F(ShellInstallTest, CommandLinesEndWithTheirExitCodes) {
  struct Case {
    const char* program;
    std::vector<std::string> args;
    int exitCode;
  } cases[] = {
      {BQVSHELL, {"-install"}, 2},
      {BQVSHELL, {"-install", "Never", "target", "-auto"}, 2},
      {BQVSHELL, {"-frobnicate", "Never"}, 0},
      {BQVSHELL, {"-remove", "Never"}, 1},
      {PROCWARDEN, {"-install"}, 2},
      {PROCWARDEN, {"-install", "Never", "x"}, 2},
      {PROCWARDEN, {"-frobnicate", "Never"}, 0},
      {PROCWARDEN, {"-remove", "Never"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " " + (c.args.empty() ? "" : c.args[0]));
    EXPECT_EQ(RunInWork(c.program, c.args).exitCode, c.exitCode);
  }
  // "Never" does not come from ServiceName, so TearDown would not clean it up. This check shows
  // that no row created it, in particular the install whose option follows the target.
  EXPECT_FALSE(service::OpenService(manager_, "Never", service::kServiceQueryStatus));
  // Run from a shell, the service part cannot reach the manager.
  auto dispatcher = RunInWork(PROCWARDEN, {});
  EXPECT_EQ(dispatcher.out, "Failed");
  EXPECT_EQ(dispatcher.exitCode, 1);
}

// With both options the service's program is bqvshell itself, and the target is stored as
// Application under the Parameters key for the shell to start later. The type is a plain own
// process, without the interactive flag that an install without options sets.
TEST_F(ShellInstallTest, BqvShellWithBothOptionsIsTheProgramAndStartsTheTargetAtOnce) {
  std::string name = ServiceName("Bqv");
  auto target = TargetScript("run");
  ASSERT_EQ(RunInWork(BQVSHELL, {"-install", name, "-auto", "-power", target.string()}).exitCode,
            0);

  EXPECT_EQ(Text(Definition(name, "ImagePath")), BQVSHELL);
  EXPECT_EQ(Number(Definition(name, "Start")), service::kAutoStart);
  EXPECT_EQ(Number(Definition(name, "Type")), service::kWin32OwnProcess);
  reg::Key parameters;
  reg::Value application;
  ASSERT_EQ(Registry().openKey(reg::Hive::LocalMachine, ParametersKey(name), reg::access::kRead,
                               parameters),
            0);
  ASSERT_EQ(parameters.query("Application", application), 0);
  EXPECT_EQ(Text(application), target.string());
  // Nothing in this test calls StartService, so reaching the running state shows that the install
  // command started the service. The target is waited for separately, because its pid file is
  // written by another process.
  ASSERT_TRUE(WaitForState(name, service::kRunning));
  ASSERT_TRUE(WaitFor([&] { return TargetRuns(); }));
  EXPECT_THAT(InstallLog(),
              ::testing::ElementsAre("Installing " + name + "...", "Target File " + target.string(),
                                     name + " created successfully."));

  // The shell appends to its log. Without this removal the list below would begin with the three
  // lines of the install.
  std::filesystem::remove(work_ / "bqvinstlog.txt");
  ASSERT_EQ(RunInWork(BQVSHELL, {"-remove", name}).exitCode, 0);
  EXPECT_THAT(InstallLog(),
              ::testing::ElementsAre("Removing " + name + "...", "Stopping " + name + ".",
                                     name + " stopped.", name + " removed successfully."));
  // Checked without a wait: "-remove" may return only after the service has stopped and its target
  // has ended.
  EXPECT_FALSE(TargetRuns());
  EXPECT_FALSE(service::OpenService(manager_, name, service::kServiceQueryStatus));
}

// Here the target becomes the service's program. The relative word "agent" is completed with the
// folder the shell runs in, which RunInWork sets to work_. The test creates no file of that name,
// so the install also shows that the target need not exist yet.
TEST_F(ShellInstallTest, BqvShellWithoutOptionsMakesTheTargetFromTheCurrentFolderTheProgram) {
  std::string name = ServiceName("Bqv");
  ASSERT_EQ(RunInWork(BQVSHELL, {"-install", name, "agent"}).exitCode, 0);
  std::string target = (work_ / "agent").string();
  EXPECT_EQ(Text(Definition(name, "ImagePath")), target);
  EXPECT_EQ(Number(Definition(name, "Start")), service::kDemandStart);
  EXPECT_EQ(Number(Definition(name, "Type")),
            service::kWin32OwnProcess | service::kInteractiveProcess);
  reg::Key parameters;
  // The key must not open: with the target as the program itself, there is no Application value to
  // keep.
  EXPECT_NE(Registry().openKey(reg::Hive::LocalMachine, ParametersKey(name), reg::access::kRead,
                               parameters),
            0);
  // This status shows that an install without "-auto" and "-power" leaves the service unstarted.
  EXPECT_EQ(Status(name).win32ExitCode,
            static_cast<std::uint32_t>(win32::kErrorServiceNeverStarted));

  // A second install of the name fails with the manager's reason, and says so in its exit code;
  // removing a stopped service only deletes it.
  ASSERT_EQ(RunInWork(BQVSHELL, {"-install", name, "agent"}).exitCode, 1);
  ASSERT_EQ(RunInWork(BQVSHELL, {"-remove", name}).exitCode, 0);
  // One log covers all three runs. The refused install still writes its first two lines, since
  // they come before the manager is asked, and the removal has no "Stopping" line because the
  // service never ran.
  EXPECT_THAT(
      InstallLog(),
      ::testing::ElementsAre("Installing " + name + "...", "Target File " + target,
                             name + " created successfully.", "Installing " + name + "...",
                             "Target File " + target,
                             "CreateService failed - The specified service already exists. (0x431)",
                             "Removing " + name + "...", name + " removed successfully."));
}

// procwarden takes no target: it registers itself as the program and prints to standard output
// instead of a log. The test plays the installer's part by writing Application itself, which has
// to happen before the service is started.
TEST_F(ShellInstallTest, ProcWardenInstallsItselfAndLeavesTheApplicationToTheInstaller) {
  std::string name = ServiceName("KxReceiver");
  auto install = RunInWork(PROCWARDEN, {"-install", name});
  EXPECT_EQ(install.out, name + " installed.\n");
  EXPECT_EQ(Text(Definition(name, "ImagePath")), PROCWARDEN);
  EXPECT_EQ(Number(Definition(name, "Start")), service::kAutoStart);
  EXPECT_EQ(Number(Definition(name, "Type")),
            service::kWin32OwnProcess | service::kInteractiveProcess);
  // Automatic start is only recorded in the definition; the install itself does not start the
  // service.
  EXPECT_EQ(Status(name).win32ExitCode,
            static_cast<std::uint32_t>(win32::kErrorServiceNeverStarted));
  reg::Key parameters;
  EXPECT_NE(Registry().openKey(reg::Hive::LocalMachine, ParametersKey(name), reg::access::kRead,
                               parameters),
            0);
  auto again = RunInWork(PROCWARDEN, {"-install", name});
  EXPECT_THAT(again.out,
              HasSubstr("CreateService failed - The specified service already exists. (0x431)\n"));
  EXPECT_EQ(again.exitCode, 1);

  SetApplication(name, TargetScript("run"));
  service::ScHandle handle = service::OpenService(manager_, name, service::kServiceAllAccess);
  ASSERT_TRUE(service::StartService(handle));
  ASSERT_TRUE(WaitFor([&] { return TargetRuns(); }));
  auto remove = RunInWork(PROCWARDEN, {"-remove", name});
  // The pattern takes one dot or more after the name, so the test does not depend on how many the
  // shell prints while it waits for the stop.
  EXPECT_THAT(remove.out, MatchesRegex("Stopping " + name + R"(\.\.*)" + "\n" + name +
                                       " stopped.\n" + name + " removed.\n"));
  EXPECT_FALSE(TargetRuns());
  // The service is gone after the first removal, so the second fails when opening it. The anchors
  // make the pattern cover the whole output, which means no "Stopping" line may come before the
  // error.
  auto gone = RunInWork(PROCWARDEN, {"-remove", name});
  EXPECT_THAT(gone.out, ContainsRegex("^OpenService failed - The specified service does not exist "
                                      "as an installed service\\. \\(0x424\\)\n$"));
  EXPECT_EQ(gone.exitCode, 1);
}

// A user who is no administrator may not make a service: the shell says why, as it prints it,
// and fails, so that the installer that ran it stops there.
TEST_F(ShellInstallTest, ARefusedRegistrationFails) {
  // Only root may switch to another user id with setpriv, so elsewhere the case is skipped rather
  // than failed.
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run the shell as another account";
  const passwd* nobody = getpwnam("nobody");
  if (nobody == nullptr) GTEST_SKIP() << "no account nobody";
  // Clearing the supplementary groups matters: those inherited from root would otherwise stay with
  // the child, and its rights would not be those of the plain account. The name still goes through
  // ServiceName, so that TearDown removes the service should the registration succeed after all.
  auto install = cvd::testing::RunProgram(
      "/usr/bin/setpriv",
      {"--reuid=" + std::to_string(nobody->pw_uid), "--regid=" + std::to_string(nobody->pw_gid),
       "--clear-groups", PROCWARDEN, "-install", ServiceName("KxReceiver")},
      {{"CVD_ADMIN_GROUP", "sudo"}});
  // The refusal comes from opening the manager, before any service is created.
  EXPECT_EQ(install.out, "OpenSCManager failed - Access is denied. (0x5)\n");
  EXPECT_EQ(install.exitCode, 1);
}

}  // namespace
}  // namespace cvd::services::testing
