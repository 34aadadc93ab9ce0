// Starts other programs from a window (the MIB compiler, the support centre, ...): from an
// argument vector, never through a shell, not waited for.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace cvd::ui {

class Launcher {
 public:
  virtual ~Launcher() = default;
  // Starts argv[0] with the arguments argv[1..] in `workingDirectory` (the caller's when
  // empty). Returns a Win32 error number (0 success); the new process's id goes to *pid.
  virtual long startDetached(const std::vector<std::string>& argv,
                             const std::filesystem::path& workingDirectory,
                             pid_t* pid = nullptr) = 0;
};

// Why a program could not be started, in one sentence that names it, from the launcher's
// result: "The program 'xdg-open' was not found.", ... The launchers' messages add it on a
// line of its own, so that the user learns which program to install or repair.
std::string WhyNotStarted(const std::string& program, long result);

// The system's process launcher (platform/process).
class ProcessLauncher : public Launcher {
 public:
  long startDetached(const std::vector<std::string>& argv,
                     const std::filesystem::path& workingDirectory, pid_t* pid = nullptr) override;
};

}  // namespace cvd::ui
