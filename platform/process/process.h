// Starting programs: the one launcher of the system. A program is started from an argument
// vector (argv[0] is the path of the image, never a shell command line), with every descriptor
// but the standard three closed, and standard input and output on /dev/null unless asked.
//
// A waited start gives a Process, whose owner reads the exit code (kStillActive, 259, while
// the program runs) or waits for it. A detached start leaves no child behind: the program is
// started by a short-lived intermediate process, so it is reparented to init (or the nearest
// subreaper), which reaps it; the caller only learns its pid.
//
// Results are Win32 error numbers (win32_errors.h): 2 image missing, 3 folder missing,
// 5 not executable, 193 not a program, ...
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/win32/win32_errors.h"

namespace cvd::process {

struct StartOptions {
  // Folder the program starts in; empty keeps the caller's.
  std::filesystem::path workingDirectory;
  // "NAME=value" entries added to (or replacing in) the caller's environment.
  std::vector<std::string> environment;
  // Start the program as the leader of a session of its own, away from the caller's
  // terminal and its signals.
  bool newSession = false;
  // Keep the caller's standard output and error instead of /dev/null.
  bool inheritOutput = false;
  // Start the program stopped, before it runs any of its own code; resume() lets it run.
  // The caller can so prepare what the program will look for under its pid.
  bool suspended = false;
  // End the program (SIGKILL) when the thread that started it ends, as when the starting
  // process dies, so that no orphan outlives its owner holding what the owner held. The
  // starting thread must live as long as the program should.
  bool endWithParent = false;
};

// A started child that this process waits for. Moving hands the child over; a Process that
// is destroyed while its child runs hands the child to a reaper thread, so no zombie stays.
class Process {
 public:
  Process() = default;
  ~Process();
  Process(Process&& other) noexcept;
  Process& operator=(Process&& other) noexcept;
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  bool valid() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }

  // The exit code, or kStillActive while the program runs. A program ended by a signal
  // reads as 128 plus the signal number, unless terminate() named the code.
  long exitCode();
  // Waits until the program ends or the time-out passes: kWaitObject0 or kWaitTimeout.
  long wait(std::chrono::milliseconds timeout = std::chrono::milliseconds::max());
  // Ends the program at once (SIGKILL) and records exitCode as its exit code.
  void terminate(long exitCode);
  // Lets a program started suspended run: kErrorSuccess, or why it could not run (the
  // program has then ended).
  long resume();

 private:
  friend long Start(const std::vector<std::string>&, const StartOptions&, Process&);
  bool poll(bool block);
  void abandon();
  pid_t pid_ = -1;
  bool ended_ = false;
  long exitCode_ = win32::kStillActive;
  long forcedExitCode_ = -1;
  int pendingErrorFd_ = -1;  // while suspended: the channel of the exec result
};

// Starts argv[0] with the arguments argv[1..]; the program is searched for only as the path
// given. kErrorSuccess, with `out` holding the child.
long Start(const std::vector<std::string>& argv, const StartOptions& options, Process& out);

// Starts the program detached (see above); its pid goes to *pid when given.
long StartDetached(const std::vector<std::string>& argv, const StartOptions& options,
                   pid_t* pid = nullptr);

// Ways to tell that a pid still names the program it named before: the start time of a
// process (in clock ticks after boot) changes when its pid is given to another process.
struct Identity {
  pid_t pid = 0;
  unsigned long long startTime = 0;
  bool operator==(const Identity&) const = default;
};
// The identity of a live process; pid 0 when there is no such process or it has ended and
// waits to be reaped.
Identity IdentityOf(pid_t pid);
// True when the process is alive and still the one that `who` names.
bool IsAlive(const Identity& who);

}  // namespace cvd::process
