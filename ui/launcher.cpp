/*
 * Starts programs from an argument vector and words their failures for the user. Both launch
 * methods first resolve a bare program name along PATH and report "file not found" themselves when
 * that fails, without starting anything. handOff then polls the helper until it ends or the wait
 * runs out, and WhyHandOffFailed turns its result into a sentence, taking a start error before an
 * exit status.
 */
#include "ui/launcher.h"

#include "platform/process/process.h"
#include "platform/process/program_path.h"
#include "platform/win32/win32_errors.h"

namespace cvd::ui {

std::string WhyNotStarted(const std::string& program, long result) {
  const std::string named = "The program '" + program + "'";
  switch (result) {
    case win32::kErrorFileNotFound:
      return named + " was not found.";
    case win32::kErrorPathNotFound:
      return named + " was not found: its folder does not exist.";
    case win32::kErrorAccessDenied:
      return named + " may not be run (access denied).";
    case win32::kErrorBadExeFormat:
      return named + " is not a program this system can run.";
    default:
      return named + " could not be started: " + win32::ErrorMessage(result);
  }
}

std::string WhyHandOffFailed(const std::string& program, const HandOff& result) {
  if (result.startResult != 0) return WhyNotStarted(program, result.startResult);
  const std::string named = "The program '" + program + "'";
  const std::string status = "(exit status " + std::to_string(result.exitCode.value_or(0)) + ").";
  // An empty exitCode equals no number, so these comparisons hold only for a helper that ended.
  // Status 4, for example, matches neither and gives "could not open it (exit status 4).".
  if (result.exitCode == kNoHandlerExit)
    return named + " found no program to open it with " + status;
  if (result.exitCode == kNoSuchFileExit)
    return named + " was given a file that does not exist " + status;
  return named + " could not open it " + status;
}

namespace {

// argv with a program named without its folder (xdg-open, x-terminal-emulator: the desktop's
// helpers) found along PATH; nothing when it is not there.
std::optional<std::vector<std::string>> Located(const std::vector<std::string>& argv) {
  // A name with a slash is already a path and is not searched for, so "./tool" stays as it is. An
  // empty vector or name also passes unchanged, for the start itself to judge.
  if (argv.empty() || argv[0].empty() || argv[0].find('/') != std::string::npos) return argv;
  const auto program = process::SearchProgram(argv[0]);
  if (!program) return std::nullopt;
  std::vector<std::string> found = argv;
  found[0] = program->string();
  return found;
}

}  // namespace

long ProcessLauncher::startDetached(const std::vector<std::string>& argv,
                                    const std::filesystem::path& workingDirectory, pid_t* pid) {
  process::StartOptions options;
  options.workingDirectory = workingDirectory;
  const auto located = Located(argv);
  if (!located) return win32::kErrorFileNotFound;
  return process::StartDetached(*located, options, pid);
}

HandOff ProcessLauncher::handOff(const std::vector<std::string>& argv,
                                 const std::filesystem::path& workingDirectory, const Pump& pump,
                                 std::chrono::milliseconds wait) {
  HandOff result;
  const auto located = Located(argv);
  if (!located) {
    result.startResult = win32::kErrorFileNotFound;
    return result;
  }
  process::StartOptions options;
  options.workingDirectory = workingDirectory;
  // Away from the window's session, as a detached start is: the helper, or the program it
  // runs, outlives the window.
  options.newSession = true;
  process::Process helper;
  result.startResult = process::Start(*located, options, helper);
  if (result.startResult != 0) return result;
  // Counted from after the start and on the steady clock, so setting the system time does not
  // stretch or cut the wait.
  const auto giveUpAt = std::chrono::steady_clock::now() + wait;
  while (helper.exitCode() == win32::kStillActive && std::chrono::steady_clock::now() < giveUpAt) {
    // Waits in slices of at most 50 ms so that the pump gets its turn: the default 6000 ms makes
    // about 120 rounds, while a wait of 20 ms uses one slice of 20 ms. Time spent in the pump
    // counts towards the deadline.
    helper.wait(std::min<std::chrono::milliseconds>(wait, std::chrono::milliseconds(50)));
    if (pump) pump();
  }
  // Read again after the loop, since the helper may have ended in the last slice. One that still
  // runs leaves exitCode empty, which failed() does not count as a failure.
  if (long code = helper.exitCode(); code != win32::kStillActive)
    result.exitCode = static_cast<int>(code);
  // A helper still running is reaped when it ends (Process hands it to its reaper).
  return result;
}

}  // namespace cvd::ui
