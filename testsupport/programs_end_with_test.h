// The programs a test starts end once the test process is gone, however it ended: its last
// case done, an exception, or SIGKILL at CI's time-out. Services start detached (in a session
// of their own, reparented to init), so neither the test's process tree, nor its process
// group, nor a parent-death signal reaches them. The environment does: every program inherits
// it from the test, down to the services' hosts (the service manager adds to it, it does not
// replace it).
//
// So each test process carries a variable of its own, CVD_TEST_OWNER=<pid>.<random>, and a
// watcher, outside the test's session and tree, waits on the test's pidfd (a pid that has
// passed to another process cannot fool it), then kills every process whose environment
// holds that variable until none is left. Every test program arms it before its first case
// (programs_end_with_test.cpp, linked by cvd_add_gtest). A program a test starts with an
// environment of its own keeps the variable (WithTestOwner). A test run by another test holds
// the outer test's variable too: its watcher is spared by the outer sweep (see
// EndProcessesWithEnvironment) and sweeps its own test's programs once that test is gone.
#pragma once

#include <poll.h>
#include <sys/prctl.h>
#include <sys/random.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "testsupport/machine_processes.h"

namespace cvd::testing {

inline constexpr char kTestOwnerVariable[] = "CVD_TEST_OWNER";

// `environment` (entries "NAME=value") for a program that the test starts in place of its own:
// with this test's variable, so that the program ends with the test as every other does.
inline std::vector<std::string> WithTestOwner(std::vector<std::string> environment) {
  const std::string name = std::string(kTestOwnerVariable) + "=";
  std::erase_if(environment, [&](const std::string& entry) { return entry.starts_with(name); });
  if (const char* value = std::getenv(kTestOwnerVariable)) environment.push_back(name + value);
  return environment;
}

// Arms the watch for this process: from here on every program it starts carries its
// variable, and ends once the process is gone. Does nothing when already armed for this
// process; a child forked from a test arms a watch of its own.
inline void EndProgramsWithThisProcess() {
  static pid_t armedFor = 0;
  const pid_t self = getpid();
  if (armedFor == self) return;
  std::uint64_t random = 0;
  if (getrandom(&random, sizeof random, 0) != sizeof random)
    random ^= static_cast<std::uint64_t>(std::time(nullptr));
  char value[64];
  std::snprintf(value, sizeof value, "%d.%016llx", static_cast<int>(self),
                static_cast<unsigned long long>(random));
  const std::string assignment = std::string(kTestOwnerVariable) + "=" + value;
  const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, self, 0));
  const pid_t middle = pidfd < 0 ? -1 : fork();
  if (middle == 0) {
    // Named as a watcher before the watcher exists, so that no sweep takes it for one of the
    // test's programs (kWatcherName).
    prctl(PR_SET_NAME, kWatcherName);
    // A session of its own, and init as its parent once the middle process has ended: a kill
    // of the test's process group or of its tree (ctest's time-out) leaves the watcher.
    setsid();
    if (fork() != 0) _exit(0);
    if (pidfd > 0) syscall(SYS_close_range, 0u, static_cast<unsigned>(pidfd - 1), 0u);
    syscall(SYS_close_range, static_cast<unsigned>(pidfd + 1), ~0u, 0u);
    // Holds no folder of the test's busy (a mount point it unmounts, say).
    if (chdir("/") != 0) {
    }
    pollfd ended{pidfd, POLLIN, 0};
    while (poll(&ended, 1, -1) < 0 && errno == EINTR) {
    }
    _exit(EndProcessesWithEnvironment(assignment.c_str()) ? 0 : 1);
  }
  const int error = errno;
  if (pidfd >= 0) close(pidfd);
  if (middle < 0) {
    std::fprintf(stderr, "cannot watch this test's end (%s): its programs may outlive it\n",
                 std::strerror(error));
    return;
  }
  while (waitpid(middle, nullptr, 0) < 0 && errno == EINTR) {
  }
  setenv(kTestOwnerVariable, value, 1);
  armedFor = self;
}

}  // namespace cvd::testing
