#include "suite/console/help_logic.h"

#include "platform/registry/registry_values.h"
#include "suite/common/support_settings.h"
#include "suite/console/console_names.h"

namespace cvd::suite {

namespace fs = std::filesystem;

bool ShowHelpContents(ui::Launcher& launcher, ui::Prompt& prompt, const fs::path& helpFile,
                      const ui::Pump& pump) {
  std::error_code error;
  // The opener starts whatever the name is, so a missing page is caught here, where it can
  // still be said.
  std::string why;
  if (!fs::is_regular_file(helpFile, error)) {
    why = "The help page '" + helpFile.string() + "' is missing.";
  } else {
    const ui::HandOff result = launcher.handOff({ui::kDesktopOpener, helpFile.string()}, {}, pump);
    if (!result.failed()) return true;
    why = ui::WhyPageNotShown(result);
  }
  prompt.show({kProgramTitle, "HELP! Error occured while trying to display 'Help'.\r" + why,
               ui::Icon::Critical});
  return false;
}

void StartSupportCentre(const reg::Registry& registry, ui::Launcher& launcher, ui::Prompt& prompt) {
  std::string folder;
  if (!reg::RegReadValue(registry, reg::Hive::LocalMachine, kSuiteKey, "LocalRootDir", folder) ||
      folder.empty())
    return;
  for (const fs::path& program :
       {fs::path(folder) / kSupportProgram, fs::path(".") / kSupportProgram}) {
    if (launcher.startDetached({program.string()}, {}) == 0) return;
  }
  prompt.show(
      {kProgramTitle, "Please email " + SupportMailAddress(registry), ui::Icon::Information});
}

}  // namespace cvd::suite
