// The console's start-up checks, in the order the program runs them before it makes its main
// window: one running instance, administrator rights, the install folder as the current
// folder, and the "Debug" switch. Free of any window: what the checks ask of the machine
// comes in as StartupChecks, the messages go through the prompt.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "console/common/console_context.h"
#include "platform/registry/registry.h"
#include "ui/prompt.h"

namespace cvd::console {

// The main window's caption, trailing blank included: a second start finds the first by it.
inline constexpr const char* kMainCaption = "Kestrion Manager Console ";
inline constexpr const char* kInstallPathValue = "KxInstallPath";

inline constexpr const char* kRunningText =
    "You are already running an instance of 'Kestrion Manager Console'. Please switch to it "
    "manually as there was an error while trying to switch to the previous instance.";
inline constexpr const char* kNotAdministratorText =
    "You must have 'Administrator' privileges to run this program.";
inline constexpr const char* kNoInstallPathText =
    "Could not retrieve the install path. This could be due to a failed / incomplete install "
    "or a corrupt registry.";
inline constexpr const char* kNoWorkingDirectoryText =
    "Could not set the 'Working Directory'. This could be due to a failed / incomplete install "
    "or a corrupt registry.";

// What the checks ask of the machine.
struct StartupChecks {
  // True when no other instance of the console runs (this one is now the instance).
  std::function<bool()> claimInstance;
  // ActivatePrevInstance: true when the running instance came to the front.
  std::function<bool()> activatePrevInstance;
  std::function<bool()> isUserAdministrator;
  // Makes the folder the process's current folder; false when it cannot be entered.
  std::function<bool(const std::string&)> enterFolder;
  // Closes the splash window before a check's message.
  std::function<void()> closeSplash;
};

enum class StartupOutcome {
  kRun,           // every check passed: make the main window
  kEndQuietly,    // the running instance came to the front
  kEndAfterError  // a message was shown
};

// Runs the checks; on kRun `context` holds gInstallPath and gDebugMode.
StartupOutcome RunStartupChecks(const StartupChecks& checks, const reg::Registry& registry,
                                ui::Prompt& prompt, const std::vector<std::string>& commandLine,
                                ConsoleContext& context);

// "Debug" anywhere in the command line, in any letter case, also inside a longer argument.
bool HasDebugSwitch(const std::vector<std::string>& commandLine);

}  // namespace cvd::console
