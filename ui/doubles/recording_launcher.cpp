/*
 * Answers from the tables the test filled and notes each call. A hand-off goes through
 * startDetached, so both kinds of start share one list and the same set errors.
 */
#include "ui/doubles/recording_launcher.h"

#include "platform/win32/win32_errors.h"

namespace cvd::ui::testing {

long RecordingLauncher::startDetached(const std::vector<std::string>& argv,
                                      const std::filesystem::path& workingDirectory, pid_t* pid) {
  // Noted before the checks, so failed starts are listed too.
  launches_.push_back({argv, workingDirectory});
  if (argv.empty()) return win32::kErrorInvalidParameter;
  if (auto failure = failures_.find(argv[0]); failure != failures_.end()) return failure->second;
  // The list's size makes each id different: a first launch gets 40001.
  if (pid) *pid = static_cast<pid_t>(40000 + launches_.size());
  return win32::kErrorSuccess;
}

HandOff RecordingLauncher::handOff(const std::vector<std::string>& argv,
                                   const std::filesystem::path& workingDirectory, const Pump&,
                                   std::chrono::milliseconds) {
  HandOff result;
  result.startResult = startDetached(argv, workingDirectory);
  if (result.startResult != win32::kErrorSuccess) return result;
  auto exit = exits_.find(argv[0]);
  result.exitCode = exit == exits_.end() ? 0 : exit->second;
  return result;
}

}  // namespace cvd::ui::testing
