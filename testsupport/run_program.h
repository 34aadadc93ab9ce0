// Runs a program of ours from a test, with extra environment variables, and collects what it
// printed and how it ended.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

// Builds the child's environment and argument list, starts it with its output on two pipes, and
// reads both until they close before reaping it. A program that cannot be started throws; one that
// starts and fails is reported through the result. There is no time limit, so the call lasts as
// long as anything holds the pipes open.
extern char** environ;

namespace cvd::testing {

struct ProgramResult {
  int exitCode = -1;  // -1 when it did not exit normally
  std::string out;
  std::string err;
};

inline ProgramResult RunProgram(const std::string& path, const std::vector<std::string>& args,
                                const std::map<std::string, std::string>& env = {}) {
  std::vector<std::string> envText;
  for (char** e = environ; *e; ++e) {
    std::string entry(*e);
    // An inherited entry that env overrides is left out, so the child sees one value: with
    // TMPDIR=/x in env, the caller's TMPDIR=/tmp is dropped and /x is added below.
    if (!env.count(entry.substr(0, entry.find('=')))) envText.push_back(entry);
  }
  for (const auto& [name, value] : env) envText.push_back(name + "=" + value);
  std::vector<char*> envp, argv;
  // Pointers are taken only once envText is complete, as growing it could move the strings.
  for (auto& e : envText) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> argText{path};
  argText.insert(argText.end(), args.begin(), args.end());
  for (auto& a : argText) argv.push_back(a.data());
  argv.push_back(nullptr);

  int outPipe[2], errPipe[2];
  if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0)
    throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The copies on 1 and 2 lose O_CLOEXEC and survive the exec; the original pipe ends do not.
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  pid_t pid = 0;
  int rc = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // While the parent held a write end, read would never report the end of the output.
  close(outPipe[1]);
  close(errPipe[1]);
  ProgramResult result;
  if (rc != 0) {
    close(outPipe[0]);
    close(errPipe[0]);
    throw std::runtime_error("cannot start " + path);
  }
  // Both pipes are polled together: a child blocked on a full stderr pipe would never finish its
  // stdout.
  pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open = 2;
  while (open > 0) {
    if (poll(fds, 2, -1) < 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
      char buffer[4096];
      ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, std::size_t(n));
      } else {
        close(fds[i].fd);
        // poll skips a negative descriptor.
        fds[i].fd = -1;
        --open;
      }
    }
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  return result;
}

}  // namespace cvd::testing
