// A peer program that a test or benchmark runs in the background (snmpd, snmptrapd, a TFTP
// server): started from an argument vector with no input and its output in a log file,
// ended with SIGTERM and reaped when the object goes.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "testsupport/programs_end_with_test.h"

namespace cvd::testing {

class BackgroundProgram {
 public:
  // Starts args[0] (a path) with `args`; standard output and error go to `log` (none: to
  // /dev/null). `env` replaces the environment when given, but for the test's own variable
  // (WithTestOwner). Throws when it cannot start.
  explicit BackgroundProgram(std::vector<std::string> args, const std::filesystem::path& log = {},
                             const std::vector<std::string>* env = nullptr) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> envCopy = env ? WithTestOwner(*env) : std::vector<std::string>{};
    std::vector<char*> envp;
    for (auto& e : envCopy) envp.push_back(e.data());
    envp.push_back(nullptr);
    const std::string out = log.empty() ? std::string("/dev/null") : log.string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    int rc =
        posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), env ? envp.data() : environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) throw std::runtime_error("cannot start " + args.front());
  }
  ~BackgroundProgram() { stop(); }
  BackgroundProgram(const BackgroundProgram&) = delete;
  BackgroundProgram& operator=(const BackgroundProgram&) = delete;

  pid_t pid() const { return pid_; }
  void signal(int sig) const {
    if (!reaped_) kill(pid_, sig);
  }
  // True once the program has ended on its own.
  bool exited() {
    if (!reaped_ && waitpid(pid_, &status_, WNOHANG) == pid_) reaped_ = true;
    return reaped_;
  }
  // Ends the program (a stopped one is continued first so that it sees SIGTERM) and returns
  // its wait status.
  int stop() {
    if (!reaped_) {
      kill(pid_, SIGCONT);
      kill(pid_, SIGTERM);
      waitpid(pid_, &status_, 0);
      reaped_ = true;
    }
    return status_;
  }

 private:
  pid_t pid_ = -1;
  int status_ = 0;
  bool reaped_ = false;
};

}  // namespace cvd::testing
