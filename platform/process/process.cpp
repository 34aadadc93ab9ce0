#include "platform/process/process.h"

#include <fcntl.h>
#include <linux/close_range.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace cvd::process {
namespace {

// Everything the child needs, prepared before fork so that the child only makes
// async-signal-safe calls.
struct ChildPlan {
  std::vector<std::string> argText;
  std::vector<std::string> envText;
  std::vector<char*> argv;
  std::vector<char*> envp;
  std::string directory;
  bool newSession = false;
  bool inheritOutput = false;
  bool suspended = false;
  bool endWithParent = false;
  pid_t parent = 0;

  ChildPlan(const std::vector<std::string>& args, const StartOptions& options)
      : argText(args),
        directory(options.workingDirectory.string()),
        newSession(options.newSession),
        inheritOutput(options.inheritOutput),
        suspended(options.suspended),
        endWithParent(options.endWithParent),
        parent(getpid()) {
    for (char** e = environ; e && *e; ++e) {
      std::string entry(*e);
      std::string name = entry.substr(0, entry.find('='));
      bool replaced = false;
      for (const auto& extra : options.environment)
        if (extra.substr(0, extra.find('=')) == name) replaced = true;
      if (!replaced) envText.push_back(std::move(entry));
    }
    envText.insert(envText.end(), options.environment.begin(), options.environment.end());
    for (auto& a : argText) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : envText) envp.push_back(e.data());
    envp.push_back(nullptr);
  }
};

long Win32FromErrno(int error) {
  switch (error) {
    case 0:
      return win32::kErrorSuccess;
    case ENOENT:
      return win32::kErrorFileNotFound;
    case ENOTDIR:
      return win32::kErrorPathNotFound;
    case EACCES:
    case EPERM:
      return win32::kErrorAccessDenied;
    case ENOEXEC:
      return win32::kErrorBadExeFormat;
    case ENOMEM:
      return win32::kErrorOutOfMemory;
    default:
      return win32::kErrorInvalidParameter;
  }
}

void WriteAll(int fd, const void* data, size_t size) {
  while (write(fd, data, size) < 0 && errno == EINTR) {
  }
}

// Runs in the forked child: sets the child up and replaces it with the program. On failure
// the errno goes to errorFd and the child ends.
[[noreturn]] void ExecChild(const ChildPlan& plan, int errorFd) {
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  for (int sig = 1; sig < NSIG; ++sig) signal(sig, SIG_DFL);
  if (plan.newSession) setsid();
  if (plan.endWithParent) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The parent may have died before the signal was asked for.
    if (getppid() != plan.parent) _exit(127);
  }
  int devNull = open("/dev/null", O_RDWR);
  if (devNull >= 0) {
    dup2(devNull, 0);
    if (!plan.inheritOutput) {
      dup2(devNull, 1);
      dup2(devNull, 2);
    }
    if (devNull > 2) close(devNull);
  }
  // Close every descriptor above the standard three except the error channel.
  if (errorFd > 3) syscall(SYS_close_range, 3u, unsigned(errorFd - 1), 0u);
  syscall(SYS_close_range, unsigned(errorFd + 1), ~0u, 0u);
  int error = 0;
  if (!plan.directory.empty() && chdir(plan.directory.c_str()) != 0) error = errno;
  // A suspended start fails at once for an image that cannot run, then stops until resumed.
  if (error == 0 && plan.suspended) {
    if (access(plan.argv[0], X_OK) != 0)
      error = errno;
    else
      raise(SIGSTOP);
  }
  if (error == 0) {
    execve(plan.argv[0], plan.argv.data(), plan.envp.data());
    error = errno;
  }
  WriteAll(errorFd, &error, sizeof error);
  _exit(127);
}

// Reads the errno that a child sent before it ended; 0 when the exec worked (end of file).
int ReadChildError(int fd) {
  int error = 0;
  ssize_t n;
  do n = read(fd, &error, sizeof error);
  while (n < 0 && errno == EINTR);
  return n == sizeof error ? error : 0;
}

pid_t WaitPid(pid_t pid, int* status, int flags) {
  pid_t r;
  do r = waitpid(pid, status, flags);
  while (r < 0 && errno == EINTR);
  return r;
}

long CheckArguments(const std::vector<std::string>& argv) {
  if (argv.empty() || argv[0].empty()) return win32::kErrorInvalidParameter;
  for (const auto& a : argv)
    if (a.find('\0') != std::string::npos) return win32::kErrorInvalidParameter;
  return win32::kErrorSuccess;
}

}  // namespace

Process::~Process() { abandon(); }

void Process::abandon() {
  if (pendingErrorFd_ >= 0) {
    // Never resumed: the program never ran its code; end it.
    close(pendingErrorFd_);
    pendingErrorFd_ = -1;
    if (pid_ > 0 && !ended_) {
      kill(pid_, SIGKILL);
      poll(true);
    }
  }
  if (pid_ <= 0 || ended_ || poll(false)) return;
  // Nobody will ask for the exit code any more: reap the child when it ends.
  std::thread([pid = pid_] { WaitPid(pid, nullptr, 0); }).detach();
  pid_ = -1;
}

Process::Process(Process&& other) noexcept { *this = std::move(other); }

Process& Process::operator=(Process&& other) noexcept {
  if (this == &other) return *this;
  abandon();
  pid_ = other.pid_;
  ended_ = other.ended_;
  exitCode_ = other.exitCode_;
  forcedExitCode_ = other.forcedExitCode_;
  pendingErrorFd_ = other.pendingErrorFd_;
  other.pendingErrorFd_ = -1;
  other.pid_ = -1;
  other.ended_ = false;
  return *this;
}

bool Process::poll(bool block) {
  if (ended_) return true;
  if (pid_ <= 0) return false;
  int status = 0;
  pid_t r = WaitPid(pid_, &status, block ? 0 : WNOHANG);
  if (r == 0) return false;
  ended_ = true;
  if (forcedExitCode_ >= 0)
    exitCode_ = forcedExitCode_;
  else if (r < 0)
    exitCode_ = win32::kErrorInvalidHandle;
  else if (WIFEXITED(status))
    exitCode_ = WEXITSTATUS(status);
  else if (WIFSIGNALED(status))
    exitCode_ = 128 + WTERMSIG(status);
  return true;
}

long Process::exitCode() {
  poll(false);
  return ended_ ? exitCode_ : win32::kStillActive;
}

long Process::wait(std::chrono::milliseconds timeout) {
  if (timeout == std::chrono::milliseconds::max())
    return poll(true) ? win32::kWaitObject0 : win32::kWaitTimeout;
  auto deadline = std::chrono::steady_clock::now() + timeout;
  auto pause = std::chrono::milliseconds(1);
  while (!poll(false)) {
    if (std::chrono::steady_clock::now() >= deadline) return win32::kWaitTimeout;
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, std::chrono::milliseconds(50));
  }
  return win32::kWaitObject0;
}

void Process::terminate(long code) {
  if (pid_ <= 0 || poll(false)) return;
  forcedExitCode_ = code;
  kill(pid_, SIGKILL);
  poll(true);
}

long Process::resume() {
  if (pendingErrorFd_ < 0) return win32::kErrorSuccess;
  kill(pid_, SIGCONT);
  int error = ReadChildError(pendingErrorFd_);
  close(pendingErrorFd_);
  pendingErrorFd_ = -1;
  if (error == 0) return win32::kErrorSuccess;
  poll(true);
  return Win32FromErrno(error);
}

long Start(const std::vector<std::string>& argv, const StartOptions& options, Process& out) {
  if (long rc = CheckArguments(argv)) return rc;
  ChildPlan plan(argv, options);
  int errorPipe[2];
  if (pipe2(errorPipe, O_CLOEXEC) != 0) return Win32FromErrno(errno);
  pid_t pid = fork();
  if (pid == 0) ExecChild(plan, errorPipe[1]);
  close(errorPipe[1]);
  if (pid < 0) {
    close(errorPipe[0]);
    return Win32FromErrno(errno);
  }
  Process started;
  started.pid_ = pid;
  if (options.suspended) {
    // Wait until the child has stopped itself (or failed before), so that a resume can
    // never come before the stop.
    int status = 0;
    if (WaitPid(pid, &status, WUNTRACED) == pid && WIFSTOPPED(status)) {
      started.pendingErrorFd_ = errorPipe[0];
      out = std::move(started);
      return win32::kErrorSuccess;
    }
    int error = ReadChildError(errorPipe[0]);
    close(errorPipe[0]);
    started.pid_ = -1;
    return Win32FromErrno(error ? error : ECHILD);
  }
  int error = ReadChildError(errorPipe[0]);
  close(errorPipe[0]);
  if (error != 0) {
    WaitPid(pid, nullptr, 0);
    return Win32FromErrno(error);
  }
  out = std::move(started);
  return win32::kErrorSuccess;
}

long StartDetached(const std::vector<std::string>& argv, const StartOptions& options,
                   pid_t* pidOut) {
  if (long rc = CheckArguments(argv)) return rc;
  ChildPlan plan(argv, options);
  plan.endWithParent = false;  // a detached program has no owner to end with
  int errorPipe[2], pidPipe[2];
  if (pipe2(errorPipe, O_CLOEXEC) != 0) return Win32FromErrno(errno);
  if (pipe2(pidPipe, O_CLOEXEC) != 0) {
    close(errorPipe[0]);
    close(errorPipe[1]);
    return Win32FromErrno(errno);
  }
  pid_t middle = fork();
  if (middle == 0) {
    // The intermediate: start the program, say its pid, and end, so that the program
    // is reparented and reaped by init or the subreaper.
    close(errorPipe[0]);
    close(pidPipe[0]);
    // _Fork runs no fork handlers: safe in the child of a process with threads.
    pid_t pid = _Fork();
    if (pid == 0) {
      close(pidPipe[1]);
      ExecChild(plan, errorPipe[1]);
    }
    WriteAll(pidPipe[1], &pid, sizeof pid);
    _exit(pid < 0 ? 1 : 0);
  }
  close(errorPipe[1]);
  close(pidPipe[1]);
  long rc = win32::kErrorSuccess;
  pid_t pid = -1;
  if (middle < 0) {
    rc = Win32FromErrno(errno);
  } else {
    ssize_t n;
    do n = read(pidPipe[0], &pid, sizeof pid);
    while (n < 0 && errno == EINTR);
    WaitPid(middle, nullptr, 0);
    if (n != sizeof pid || pid < 0)
      rc = win32::kErrorOutOfMemory;
    else if (int error = ReadChildError(errorPipe[0]))
      rc = Win32FromErrno(error);
  }
  close(errorPipe[0]);
  close(pidPipe[0]);
  if (rc == win32::kErrorSuccess && pidOut) *pidOut = pid;
  return rc;
}

Identity IdentityOf(pid_t pid) {
  if (pid <= 0) return {};
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The command name is in parentheses and may hold blanks; the fields after it are plain.
  auto close = text.rfind(')');
  if (close == std::string::npos) return {};
  std::istringstream fields(text.substr(close + 1));
  std::string state;
  fields >> state;
  if (state == "Z" || state == "X" || state == "x") return {};
  std::string skip;
  for (int field = 4; field < 22; ++field) fields >> skip;  // fields 4..21
  unsigned long long startTime = 0;
  if (!(fields >> startTime)) return {};
  return {pid, startTime};
}

bool IsAlive(const Identity& who) {
  if (who.pid <= 0) return false;
  Identity now = IdentityOf(who.pid);
  return now.pid == who.pid && now.startTime == who.startTime;
}

}  // namespace cvd::process
