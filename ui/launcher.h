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

// The system's process launcher (platform/process).
class ProcessLauncher : public Launcher {
 public:
  long startDetached(const std::vector<std::string>& argv,
                     const std::filesystem::path& workingDirectory, pid_t* pid = nullptr) override;
};

}  // namespace cvd::ui
