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

long ProcessLauncher::startDetached(const std::vector<std::string>& argv,
                                    const std::filesystem::path& workingDirectory, pid_t* pid) {
  process::StartOptions options;
  options.workingDirectory = workingDirectory;
  // The desktop's helpers are named without their folder (xdg-open, x-terminal-emulator).
  if (!argv.empty() && !argv[0].empty() && argv[0].find('/') == std::string::npos) {
    const auto program = process::SearchProgram(argv[0]);
    if (!program) return win32::kErrorFileNotFound;
    std::vector<std::string> found = argv;
    found[0] = program->string();
    return process::StartDetached(found, options, pid);
  }
  return process::StartDetached(argv, options, pid);
}

}  // namespace cvd::ui
