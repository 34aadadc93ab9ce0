// The processes a test started on its machine state: every process whose environment holds
// the test's own state folder (CVD_ROOT=...), whoever started it (a service shell, the host
// it runs, a net send), so that a test can end them all whatever it left running.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "testsupport/wait_for.h"

namespace cvd::testing {

// The name (/proc/<pid>/comm) of a test's watcher (programs_end_with_test.h).
inline constexpr char kWatcherName[] = "cvd-test-watch";

namespace machine_processes_detail {

// True when the environment read from `fd` (/proc/<pid>/environ) holds `assignment`
// (`length` bytes) as one whole entry.
inline bool EnvironmentHolds(int fd, const char* assignment, std::size_t length) {
  char buffer[4096];
  // How many bytes of `assignment` the current entry has matched so far; -1: not this one.
  long matched = 0;
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return matched == static_cast<long>(length);
    for (ssize_t i = 0; i < n; ++i) {
      const char c = buffer[i];
      if (c == '\0') {
        if (matched == static_cast<long>(length)) return true;
        matched = 0;
      } else if (matched >= 0 && static_cast<std::size_t>(matched) < length &&
                 assignment[matched] == c) {
        ++matched;
      } else {
        matched = -1;
      }
    }
  }
}

// True when process `pid` is a test's watcher.
inline bool IsWatcher(pid_t pid) {
  char path[32];
  char* start = path + sizeof path - sizeof "/comm";
  std::memcpy(start, "/comm", sizeof "/comm");
  do *--start = static_cast<char>('0' + pid % 10);
  while ((pid /= 10) > 0);
  start -= sizeof "/proc/" - 1;
  std::memcpy(start, "/proc/", sizeof "/proc/" - 1);
  const int fd = open(start, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char name[sizeof kWatcherName + 1] = {};
  ssize_t n;
  while ((n = read(fd, name, sizeof name - 1)) < 0 && errno == EINTR) {
  }
  close(fd);
  return n == static_cast<ssize_t>(sizeof kWatcherName) &&
         std::memcmp(name, kWatcherName, sizeof kWatcherName - 1) == 0 &&
         name[sizeof kWatcherName - 1] == '\n';
}

}  // namespace machine_processes_detail

// Calls visit(pid, pidfd) for every process but this one whose environment holds
// `assignment` ("NAME=value") exactly. The pidfd names the process whose environment was
// read: should it have ended and its pid passed to another process meanwhile, a signal sent
// through it reaches nobody. System calls and stack memory only, so that a process forked
// from a test with threads may call it (with a `visit` of the same kind).
template <typename Visit>
void ForEachProcessWithEnvironment(const char* assignment, Visit visit) {
  const std::size_t length = std::strlen(assignment);
  const pid_t self = getpid();
  const int proc = open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (proc < 0) return;
  alignas(dirent64) char entries[8192];
  for (ssize_t n; (n = getdents64(proc, entries, sizeof entries)) > 0;) {
    for (ssize_t at = 0; at < n;) {
      const auto* entry = reinterpret_cast<const dirent64*>(entries + at);
      at += entry->d_reclen;
      pid_t pid = 0;
      const char* name = entry->d_name;
      for (; *name >= '0' && *name <= '9' && name - entry->d_name < 10; ++name)
        pid = pid * 10 + (*name - '0');
      if (*name != '\0' || pid <= 0 || pid == self) continue;
      const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
      if (pidfd < 0) continue;
      char path[32];
      const std::size_t digits = static_cast<std::size_t>(name - entry->d_name);
      std::memcpy(path, entry->d_name, digits);
      std::memcpy(path + digits, "/environ", sizeof "/environ");
      const int environment = openat(proc, path, O_RDONLY | O_CLOEXEC);
      if (environment >= 0) {
        const bool holds =
            machine_processes_detail::EnvironmentHolds(environment, assignment, length);
        close(environment);
        if (holds) visit(pid, pidfd);
      }
      close(pidfd);
    }
  }
  close(proc);
}

// Every process but this one whose environment holds `assignment` ("NAME=value") exactly.
inline std::vector<pid_t> ProcessesWithEnvironment(const std::string& assignment) {
  std::vector<pid_t> found;
  ForEachProcessWithEnvironment(assignment.c_str(), [&](pid_t pid, int) { found.push_back(pid); });
  return found;
}

// Kills (SIGKILL) every process but this one whose environment holds `assignment`, pass after
// pass until a pass finds none (a program being ended may start another meanwhile) or about
// half a minute has passed; true once none is left. Spares the watchers of the tests it ends
// (a test started by a test holds the outer test's variable, and so does its watcher): each
// ends its own test's programs, then itself. System calls only, as above.
inline bool EndProcessesWithEnvironment(const char* assignment) {
  for (int pass = 0; pass < 1500; ++pass) {
    int found = 0;
    ForEachProcessWithEnvironment(assignment, [&found](pid_t pid, int pidfd) {
      if (machine_processes_detail::IsWatcher(pid)) return;
      syscall(SYS_pidfd_send_signal, pidfd, SIGKILL, nullptr, 0);
      ++found;
    });
    if (found == 0) return true;
    const timespec pause{0, 20'000'000};
    nanosleep(&pause, nullptr);
  }
  return false;
}

}  // namespace cvd::testing
