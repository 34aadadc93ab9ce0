#include "ui/launcher.h"

#include "platform/process/process.h"

namespace cvd::ui {

long ProcessLauncher::startDetached(const std::vector<std::string>& argv,
                                    const std::filesystem::path& workingDirectory, pid_t* pid) {
  process::StartOptions options;
  options.workingDirectory = workingDirectory;
  return process::StartDetached(argv, options, pid);
}

}  // namespace cvd::ui
