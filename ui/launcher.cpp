#include "ui/launcher.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "platform/process/process.h"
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

namespace {

// The program a name without a folder names: the first executable file of that name along
// PATH (the shell's default path when PATH is not set); empty when there is none.
std::string FindOnPath(const std::string& name) {
  const char* set = std::getenv("PATH");
  std::string_view path = set ? set : "/usr/local/bin:/usr/bin:/bin";
  while (true) {
    const std::size_t end = std::min(path.find(':'), path.size());
    // An empty entry is the current folder, as for the shell.
    std::filesystem::path folder(end == 0 ? std::string_view(".") : path.substr(0, end));
    const std::filesystem::path candidate = folder / name;
    std::error_code error;
    if (std::filesystem::is_regular_file(candidate, error) && access(candidate.c_str(), X_OK) == 0)
      return candidate.string();
    if (end == path.size()) return {};
    path.remove_prefix(end + 1);
  }
}

}  // namespace

long ProcessLauncher::startDetached(const std::vector<std::string>& argv,
                                    const std::filesystem::path& workingDirectory, pid_t* pid) {
  process::StartOptions options;
  options.workingDirectory = workingDirectory;
  // The desktop's helpers are named without their folder (xdg-open, x-terminal-emulator).
  if (!argv.empty() && !argv[0].empty() && argv[0].find('/') == std::string::npos) {
    std::string program = FindOnPath(argv[0]);
    if (program.empty()) return win32::kErrorFileNotFound;
    std::vector<std::string> found = argv;
    found[0] = std::move(program);
    return process::StartDetached(found, options, pid);
  }
  return process::StartDetached(argv, options, pid);
}

}  // namespace cvd::ui
