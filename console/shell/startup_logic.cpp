/*
 * Decides whether the console may start, by running the checks one after another and stopping at
 * the first that fails. The machine is reached through the callbacks in StartupChecks and through
 * the registry, and a failure normally ends in End, which closes the splash and shows the message.
 * The context is filled only once the last check has passed.
 */
#include "console/shell/startup_logic.h"

#include <algorithm>
#include <cctype>

#include "console/settings/console_names.h"
#include "platform/registry/registry_values.h"

namespace cvd::console {

namespace {

StartupOutcome End(const StartupChecks& checks, ui::Prompt& prompt, const char* text,
                   ui::Icon icon = ui::Icon::Critical) {
  if (checks.closeSplash) checks.closeSplash();
  prompt.show({kProgramTitle, text, icon, ui::Buttons::Ok});
  return StartupOutcome::kEndAfterError;
}

}  // namespace

bool HasDebugSwitch(const std::vector<std::string>& commandLine) {
  std::string line;
  // The blank after each argument keeps a match from spanning two of them: "de" and "bug" give "de
  // bug ", which does not count.
  for (const std::string& argument : commandLine) line += argument + " ";
  // The lambda takes unsigned char because std::tolower is undefined for negative char values.
  std::transform(line.begin(), line.end(), line.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return line.find("debug") != std::string::npos;
}

StartupOutcome RunStartupChecks(const StartupChecks& checks, const reg::Registry& registry,
                                ui::Prompt& prompt, const std::vector<std::string>& commandLine,
                                ConsoleContext& context) {
  if (!checks.claimInstance()) {
    // The splash goes before the switch is tried, so it is closed whether the other instance comes
    // forward or the warning is shown.
    if (checks.closeSplash) checks.closeSplash();
    if (checks.activatePrevInstance()) return StartupOutcome::kEndQuietly;
    prompt.show({kProgramTitle, kRunningText, ui::Icon::Warning, ui::Buttons::Ok});
    return StartupOutcome::kEndAfterError;
  }
  if (!checks.isUserAdministrator()) return End(checks, prompt, kNotAdministratorText);

  std::string installPath;
  if (!reg::RegReadValue(registry, reg::Hive::LocalMachine, kManagerKey, kInstallPathValue,
                         installPath))
    return End(checks, prompt, kNoInstallPathText);
  // A value that exists but is empty gets the folder message, not the one for a missing value, and
  // enterFolder is not called for it.
  if (installPath.empty() || !checks.enterFolder(installPath))
    return End(checks, prompt, kNoWorkingDirectoryText);

  context.gInstallPath = installPath;
  context.gDebugMode = HasDebugSwitch(commandLine);
  return StartupOutcome::kRun;
}

}  // namespace cvd::console
