/*
 * Starts the help page and the support program through the launcher, and puts up a message when
 * neither a page nor a program could be opened.
 */
#include "suite/console/help_logic.h"

#include "platform/registry/registry_values.h"
#include "suite/common/support_settings.h"
#include "suite/console/console_names.h"
#include "ui/desktop_opener.h"

namespace cvd::suite {

namespace fs = std::filesystem;

bool ShowHelpContents(ui::Launcher& launcher, ui::Prompt& prompt, const fs::path& helpFile,
                      const ui::Pump& pump) {
  const auto why = ui::ShowHelpPage(launcher, helpFile, pump);
  // An empty result means the page was opened; otherwise it holds the reason, which is added to
  // the message.
  if (!why) return true;
  prompt.show({kProgramTitle, "HELP! Error occured while trying to display 'Help'.\r" + *why,
               ui::Icon::Critical});
  return false;
}

void StartSupportCentre(const reg::Registry& registry, ui::Launcher& launcher, ui::Prompt& prompt) {
  std::string folder;
  // An empty folder counts as missing, since it names no place to look in.
  if (!reg::RegReadValue(registry, reg::Hive::LocalMachine, kSuiteKey, "LocalRootDir", folder) ||
      folder.empty())
    return;
  for (const fs::path& program :
       {fs::path(folder) / kSupportProgram, fs::path(".") / kSupportProgram}) {
    // A result of 0 counts as started and ends the search, so the copy in the working folder is
    // tried only after the installed one failed.
    if (launcher.startDetached({program.string()}, {}) == 0) return;
  }
  prompt.show(
      {kProgramTitle, "Please email " + SupportMailAddress(registry), ui::Icon::Information});
}

}  // namespace cvd::suite
