/*
 * Starts real programs, mostly small shell scripts and system tools, and checks what the caller
 * learns from the result, the exit code and the pid. Where the effect inside the program matters,
 * the script writes to a file in a temporary folder and the test reads it back, since standard
 * output goes to /dev/null by default. Waited starts are read after wait(); the detached one has
 * no handle to wait on, so AwaitFile polls for its file instead.
 */
#include "platform/process/process.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "testsupport/shell_quote.h"
#include "testsupport/temp_dir.h"
#include "testsupport/wait_for.h"

namespace cvd::process {
namespace {

using namespace std::chrono_literals;

std::string ReadFile(const std::filesystem::path& path) {
  // A file that is missing or cannot be opened reads as empty text, which lets AwaitFile poll
  // before the program has created it.
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Waits (bounded) until a file has content; the programs under test write it last.
std::string AwaitFile(const std::filesystem::path& path) {
  std::string text;
  // The final newline tells a finished line from a partly written one. When the time runs out, the
  // last text read is returned, so the caller's comparison shows it.
  testing::WaitUntil(
      [&] {
        text = ReadFile(path);
        return !text.empty() && text.back() == '\n';
      },
      10s);
  return text;
}

TEST(ProcessTest, StartResultsAndExitCodes) {
  testing::TempDir dir;
  // The two files fail for different reasons: plain.txt may be executed but has no format the
  // kernel knows (193), while "unreadable" starts with a valid "#!" line but lacks the execute
  // permission (5).
  std::ofstream(dir / "plain.txt") << "no program\n";
  chmod((dir / "plain.txt").c_str(), 0755);
  std::ofstream(dir / "unreadable") << "#!/bin/sh\n";
  chmod((dir / "unreadable").c_str(), 0644);
  struct Case {
    std::vector<std::string> argv;
    long startResult;
    // Compared only when the start succeeds; the zeros in the failing rows are fillers.
    long exitCode;
  } cases[] = {
      {{"/bin/true"}, win32::kErrorSuccess, 0},
      {{"/bin/sh", "-c", "exit 7"}, win32::kErrorSuccess, 7},
      {{"/bin/sh", "-c", "kill -9 $$"}, win32::kErrorSuccess, 128 + 9},
      {{(dir / "missing").string()}, win32::kErrorFileNotFound, 0},
      {{(dir / "plain.txt" / "x").string()}, win32::kErrorPathNotFound, 0},
      {{dir.path().string()}, win32::kErrorAccessDenied, 0},
      {{(dir / "unreadable").string()}, win32::kErrorAccessDenied, 0},
      {{(dir / "plain.txt").string()}, win32::kErrorBadExeFormat, 0},
      {{"true"}, win32::kErrorFileNotFound, 0},  // no search of PATH
      {{}, win32::kErrorInvalidParameter, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.argv.empty() ? "(empty)" : c.argv.back());
    Process p;
    ASSERT_EQ(Start(c.argv, {}, p), c.startResult);
    if (c.startResult != win32::kErrorSuccess) {
      // A failed start must leave the Process without a child.
      EXPECT_FALSE(p.valid());
      continue;
    }
    EXPECT_EQ(p.wait(), win32::kWaitObject0);
    EXPECT_EQ(p.exitCode(), c.exitCode);
  }
  // A missing working folder is reported too.
  Process p;
  StartOptions options;
  options.workingDirectory = dir / "nowhere";
  EXPECT_EQ(Start({"/bin/true"}, options, p), win32::kErrorFileNotFound);
}

TEST(ProcessTest, ArgumentsArriveWholeAndEnvironmentAndFolderApply) {
  testing::TempDir dir;
  std::vector<std::string> odd = {"two words", "with \"quotes\" and 'single'", "$(touch pwned)",
                                  ";", ""};
  // With sh -c, the word after the script becomes $0, so the final "sh" fills that place and the
  // odd words begin at $1. The redirection belongs to the echo alone; the printf output before it
  // goes to standard output.
  std::vector<std::string> argv = {
      "/bin/sh", "-c",
      "for a in \"$@\"; do printf '[%s]' \"$a\"; done; echo \" $CVD_X $(pwd)\" > out", "sh"};
  argv.insert(argv.end(), odd.begin(), odd.end());
  StartOptions options;
  options.workingDirectory = dir.path();
  options.environment = {"CVD_X=set here"};
  Process p;
  ASSERT_EQ(Start(argv, options, p), win32::kErrorSuccess);
  ASSERT_EQ(p.wait(), win32::kWaitObject0);
  EXPECT_EQ(p.exitCode(), 0);
  EXPECT_EQ(ReadFile(dir / "out"), " set here " + dir.path().string() + "\n");
  // The working folder is dir, so the file would appear here if a shell had expanded the "$(touch
  // pwned)" argument.
  EXPECT_FALSE(std::filesystem::exists(dir / "pwned"));
  // The words went to the program's standard output, which is /dev/null: check them again
  // through a file.
  argv[2] = "for a in \"$@\"; do printf '[%s]' \"$a\"; done > words";
  ASSERT_EQ(Start(argv, options, p), win32::kErrorSuccess);
  p.wait();
  EXPECT_EQ(ReadFile(dir / "words"),
            "[two words][with \"quotes\" and 'single'][$(touch pwned)][;][]");
}

TEST(ProcessTest, StillActiveUntilEndedAndTerminateSetsTheCode) {
  Process p;
  ASSERT_EQ(Start({"/bin/sleep", "30"}, {}, p), win32::kErrorSuccess);
  EXPECT_EQ(p.exitCode(), win32::kStillActive);
  EXPECT_EQ(p.wait(50ms), win32::kWaitTimeout);
  EXPECT_TRUE(IsAlive(IdentityOf(p.pid())));
  // Death by SIGKILL would read as 128 + 9 = 137; the code 0 passed here must replace it.
  p.terminate(0);
  EXPECT_EQ(p.exitCode(), 0);
  EXPECT_EQ(p.wait(0ms), win32::kWaitObject0);
}

TEST(ProcessTest, SuspendedProgramRunsOnlyWhenResumed) {
  testing::TempDir dir;
  auto marker = (dir / "ran").string();
  StartOptions options;
  options.suspended = true;
  Process p;
  ASSERT_EQ(Start({"/bin/sh", "-c", "echo $$ > " + testing::ShellQuote(marker)}, options, p),
            win32::kErrorSuccess);
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(std::filesystem::exists(marker));
  EXPECT_EQ(p.exitCode(), win32::kStillActive);
  ASSERT_EQ(p.resume(), win32::kErrorSuccess);
  ASSERT_EQ(p.wait(), win32::kWaitObject0);
  // The shell writes its own pid, so equality shows that the pid known during suspension is the
  // one the program runs under.
  EXPECT_EQ(ReadFile(marker), std::to_string(p.pid()) + "\n");

  // An image that cannot run fails at the start, as without suspension.
  EXPECT_EQ(Start({(dir / "missing").string()}, options, p), win32::kErrorFileNotFound);
  // A suspended program that is dropped never runs.
  {
    // The inner scope destroys the Process while its child is still suspended; the pause after it
    // gives a wrongly released program time to leave its file.
    Process dropped;
    ASSERT_EQ(
        Start({"/bin/sh", "-c", "echo > " + testing::ShellQuote(marker + "2")}, options, dropped),
        win32::kErrorSuccess);
  }
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(std::filesystem::exists(marker + "2"));
}

TEST(ProcessTest, OnlyTheStandardDescriptorsReachTheProgram) {
  testing::TempDir dir;
  int leaked = open("/dev/null", O_RDONLY);  // deliberately not close-on-exec
  // Descriptors 0 to 2 reach the program anyway, so a lower number here would prove nothing.
  ASSERT_GE(leaked, 3);
  Process p;
  ASSERT_EQ(Start({"/bin/sh", "-c",
                   "ls /proc/$$/fd > " + testing::ShellQuote((dir / "fds").string()) +
                       "; echo >> " + testing::ShellQuote((dir / "fds").string())},
                  {}, p),
            win32::kErrorSuccess);
  p.wait();
  close(leaked);
  std::string fds = ReadFile(dir / "fds");
  // Matching both newlines keeps 3 from being found in 13. The leading one is there because ls
  // lists descriptor 0 first.
  EXPECT_EQ(fds.find("\n" + std::to_string(leaked) + "\n"), std::string::npos) << fds;
}

TEST(ProcessTest, DetachedProgramIsNotOurChildAndRunsInItsOwnSession) {
  testing::TempDir dir;
  StartOptions options;
  options.newSession = true;
  pid_t pid = 0;
  auto file = (dir / "ids").string();
  ASSERT_EQ(
      StartDetached({"/bin/sh", "-c",
                     "echo $$ $(ps -o sid= -p $$) > " + testing::ShellQuote(file) + "; sleep 0.2"},
                    options, &pid),
      win32::kErrorSuccess);
  std::string ids = AwaitFile(dir / "ids");
  // A session leader's session id equals its pid, so the same number is expected twice. The
  // unquoted $(ps ...) drops the padding that ps puts before the id.
  EXPECT_EQ(ids, std::to_string(pid) + " " + std::to_string(pid) + "\n");
  int status = 0;
  // waitpid fails with ECHILD for a process that is not a child of the caller; a running child
  // would give 0 here.
  EXPECT_EQ(waitpid(pid, &status, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
  // Once it ends it no longer reads as alive, reaped or not.
  Identity who = IdentityOf(pid);
  // Bounded at 500 rounds of 10 ms, about 5 seconds, against the script's closing sleep of 0.2
  // seconds.
  for (int i = 0; i < 500 && IsAlive(who); ++i) std::this_thread::sleep_for(10ms);
  EXPECT_FALSE(IsAlive(who));

  EXPECT_EQ(StartDetached({(dir / "missing").string()}, options, &pid), win32::kErrorFileNotFound);
}

TEST(ProcessTest, IdentityTellsAReusedPid) {
  Identity self = IdentityOf(getpid());
  ASSERT_EQ(self.pid, getpid());
  EXPECT_TRUE(IsAlive(self));
  // The same pid with a start time one tick later stands for a later process that was given the
  // number, and must not pass as this one.
  EXPECT_FALSE(IsAlive({self.pid, self.startTime + 1}));
  EXPECT_FALSE(IsAlive({0, 0}));
  EXPECT_EQ(IdentityOf(-5).pid, 0);
}

}  // namespace
}  // namespace cvd::process
