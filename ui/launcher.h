// Starts other programs from a window (the MIB compiler, the support centre, ...): from an
// argument vector, never through a shell, not waited for.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace cvd::ui {

// What became of a hand-off to one of the desktop's helpers (xdg-open): it did not start, it
// ended within the wait with its exit status, or it still runs (it has taken the request on).
struct HandOff {
  long startResult = 0;         // a Win32 error number; 0 started
  std::optional<int> exitCode;  // when it ended within the wait
  bool failed() const { return startResult != 0 || (exitCode && *exitCode != 0); }
};

// How long a hand-off is waited for. xdg-open that finds no program for the request ends after
// trying each it knows (3.4 s measured on a busy machine); one that found it ends as soon as
// its program has the request, or, on a desktop without an opener of its own, runs that
// program in the foreground and is taken as done when the wait ends.
inline constexpr std::chrono::milliseconds kHandOffWait{6000};

// Keeps a window painting while a hand-off is waited for.
using Pump = std::function<void()>;

// xdg-open's exit status when the file it was given does not exist, and when no program to
// open the request is installed.
inline constexpr int kNoSuchFileExit = 2;
inline constexpr int kNoHandlerExit = 3;

class Launcher {
 public:
  virtual ~Launcher() = default;
  // Starts argv[0] with the arguments argv[1..] in `workingDirectory` (the caller's when
  // empty). Returns a Win32 error number (0 success); the new process's id goes to *pid.
  virtual long startDetached(const std::vector<std::string>& argv,
                             const std::filesystem::path& workingDirectory,
                             pid_t* pid = nullptr) = 0;
  // Starts a helper that hands a request on (xdg-open on a page or a share) as startDetached
  // does, and waits up to `wait` for it to end, so that a helper that could not do it is known;
  // `pump` runs every 50 ms meanwhile.
  virtual HandOff handOff(const std::vector<std::string>& argv,
                          const std::filesystem::path& workingDirectory, const Pump& pump = {},
                          std::chrono::milliseconds wait = kHandOffWait) = 0;
};

// Why a program could not be started, in one sentence that names it, from the launcher's
// result: "The program 'xdg-open' was not found.", ... The launchers' messages add it on a
// line of its own, so that the user learns which program to install or repair.
std::string WhyNotStarted(const std::string& program, long result);
// Why a hand-off failed, in one sentence that names the helper: WhyNotStarted's, or "The
// program 'xdg-open' found no program to open it with (exit status 3).", ... What to install
// is added by ui/desktop_opener.h.
std::string WhyHandOffFailed(const std::string& program, const HandOff& result);

// The desktop's opener, which shows local web pages (help) in the browser, text files in the
// text editor and network shares in the file manager.
inline constexpr const char* kDesktopOpener = "xdg-open";
// The desktop's mail composer, which puts a new mail into the desktop's mail program.
inline constexpr const char* kMailComposer = "xdg-email";

// The system's process launcher (platform/process).
class ProcessLauncher : public Launcher {
 public:
  long startDetached(const std::vector<std::string>& argv,
                     const std::filesystem::path& workingDirectory, pid_t* pid = nullptr) override;
  HandOff handOff(const std::vector<std::string>& argv,
                  const std::filesystem::path& workingDirectory, const Pump& pump = {},
                  std::chrono::milliseconds wait = kHandOffWait) override;
};

}  // namespace cvd::ui
