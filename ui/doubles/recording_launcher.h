// A Launcher that starts nothing: it records each start and answers with success (a made-up
// process id) or with the error the test set for that program; a hand-off ends with the exit
// status the test set.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "ui/launcher.h"

namespace cvd::ui::testing {

class RecordingLauncher : public Launcher {
 public:
  struct Launch {
    std::vector<std::string> argv;
    std::filesystem::path workingDirectory;
  };

  // Starts of the program at `path` fail with the Win32 error `error`.
  void failWith(const std::string& path, long error) { failures_[path] = error; }
  // Hand-offs to the program at `path` end with `exitCode` (by default they end with 0).
  void exitWith(const std::string& path, int exitCode) { exits_[path] = exitCode; }

  long startDetached(const std::vector<std::string>& argv,
                     const std::filesystem::path& workingDirectory, pid_t* pid = nullptr) override;
  HandOff handOff(const std::vector<std::string>& argv,
                  const std::filesystem::path& workingDirectory, const Pump& pump = {},
                  std::chrono::milliseconds wait = kHandOffWait) override;

  const std::vector<Launch>& launches() const { return launches_; }

 private:
  std::map<std::string, long> failures_;
  std::map<std::string, int> exits_;
  std::vector<Launch> launches_;
};

}  // namespace cvd::ui::testing
