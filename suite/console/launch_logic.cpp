/*
 * Starts outside programs without waiting for them and turns a failed start into one critical
 * message box and a false result.
 */
#include "suite/console/launch_logic.h"

#include "suite/console/console_names.h"
#include "ui/desktop_opener.h"

namespace cvd::suite {

namespace {

constexpr const char* kExplorerFailure =
    "Error encountered while trying to start cvdExplorer.\rMake sure your installation is "
    "complete.";

// An empty command counts as a failed start, so the launcher is not called without a program; a
// result of 0 means started.
bool Start(ui::Launcher& launcher, const std::vector<std::string>& command) {
  return !command.empty() && launcher.startDetached(command, {}) == 0;
}

}  // namespace

bool Launch(ui::Launcher& launcher, ui::Prompt& prompt, const std::vector<std::string>& command,
            const std::string& failure) {
  if (Start(launcher, command)) return true;
  prompt.show({kProgramTitle, failure, ui::Icon::Critical});
  return false;
}

bool ShowLog(ui::Launcher& launcher, ui::Prompt& prompt, const ui::Pump& pump) {
  // The opener gives a reason only on failure, so an empty result is the success case.
  const auto why = ui::OpenWithDesktop(launcher, kLogFile, ui::Opening::TextFile, pump);
  if (!why) return true;
  prompt.show({kProgramTitle, "Error: Could not load 'NotePad'.\r" + *why, ui::Icon::Critical});
  return false;
}

bool LaunchExplorer(ui::Launcher& launcher, ui::Prompt& prompt,
                    const std::vector<std::string>& command, const ProgramSearch& search) {
  if (Start(launcher, command)) return true;
  // Reached when the given command was empty or did not start; the path found is started without
  // arguments.
  if (auto found = search(kExplorerProgram); found && Start(launcher, {found->string()}))
    return true;
  prompt.show({kProgramTitle, kExplorerFailure, ui::Icon::Critical});
  return false;
}

}  // namespace cvd::suite
