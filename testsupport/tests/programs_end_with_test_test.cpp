// The programs of a test end once it is gone, killed (itself, or its process group as Ctrl-C
// does) or ended: its children and a program in a session of its own under init (as a service
// runs); another test's programs stay.
#include "testsupport/programs_end_with_test.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <ostream>
#include <string>
#include <vector>

#include "testsupport/background_program.h"
#include "testsupport/machine_processes.h"
#include "testsupport/wait_for.h"

namespace cvd::testing {
namespace {

// How the test ends: killed with a signal, or (0) exits.
struct TestEnd {
  const char* name;
  int signal;
  bool toGroup;  // sent to the test's process group
};
void PrintTo(const TestEnd& end, std::ostream* out) { *out << end.name; }

class ProgramsEndWithTestTest : public ::testing::TestWithParam<TestEnd> {
 protected:
  void TearDown() override { EXPECT_TRUE(EndProcessesWithEnvironment(mark_.c_str())); }

  // The variable the programs of the test below carry, besides the one of the watch.
  const std::string mark_ = "CVD_PROGRAMS_END_TEST=" + std::to_string(getpid());
};

TEST_P(ProgramsEndWithTestTest, TakesItsProgramsDetachedOrNotAndNoOneElses) {
  BackgroundProgram other({"/usr/bin/sleep", "600"});  // another test's program
  int end[2];
  ASSERT_EQ(pipe(end), 0);
  // The test: a child that arms its watch as a test program does, starts a program as its
  // child and one detached, then waits until it is killed or told to exit.
  const pid_t test = fork();
  ASSERT_NE(test, -1);
  if (test == 0) {
    close(end[1]);
    setpgid(0, 0);  // a group of its own, as a shell starts a job
    EndProgramsWithThisProcess();
    putenv(const_cast<char*>(mark_.c_str()));
    const auto start = [](std::vector<const char*> argv) {
      argv.push_back(nullptr);
      pid_t pid = 0;
      if (posix_spawn(&pid, argv[0], nullptr, nullptr, const_cast<char* const*>(argv.data()),
                      environ) != 0)
        _exit(1);
    };
    start({"/usr/bin/sleep", "600"});
    start({"/usr/bin/setsid", "--fork", "/usr/bin/sleep", "600"});
    char unused;
    while (read(end[0], &unused, 1) < 0) {
    }
    _exit(0);
  }
  close(end[0]);
  // The detached one runs once setsid has started it and ended.
  const bool running = WaitUntil([&] { return ProcessesWithEnvironment(mark_).size() == 2; },
                                 std::chrono::seconds(30));
  if (GetParam().signal != 0) kill(GetParam().toGroup ? -test : test, GetParam().signal);
  close(end[1]);
  waitpid(test, nullptr, 0);
  ASSERT_TRUE(running) << ProcessesWithEnvironment(mark_).size();

  EXPECT_TRUE(
      WaitUntil([&] { return ProcessesWithEnvironment(mark_).empty(); }, std::chrono::seconds(30)))
      << ProcessesWithEnvironment(mark_).size() << " left";
  EXPECT_FALSE(other.exited());
}

INSTANTIATE_TEST_SUITE_P(
    Ends, ProgramsEndWithTestTest,
    ::testing::Values(TestEnd{"KILL", SIGKILL, false}, TestEnd{"TERM", SIGTERM, false},
                      TestEnd{"INTToItsGroup", SIGINT, true}, TestEnd{"Exits", 0, false}),
    [](const ::testing::TestParamInfo<TestEnd>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace cvd::testing
