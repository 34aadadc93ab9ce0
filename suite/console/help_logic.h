// The Help menu's launches, free of any window: the help page and the support centre.
#pragma once

#include <filesystem>

#include "platform/registry/registry.h"
#include "ui/launcher.h"
#include "ui/prompt.h"

namespace cvd::suite {

// The console's help: one local page delivered beside the program.
inline constexpr const char* kHelpFile = "cvdHelp.htm";
inline constexpr const char* kSupportProgram = "cvdSupport";

// Help, Contents (F1): the page opened by the desktop's opener. A page that is not there, or
// an opener that cannot be started or cannot open it, is said (error icon); false then.
bool ShowHelpContents(ui::Launcher& launcher, ui::Prompt& prompt,
                      const std::filesystem::path& helpFile, const ui::Pump& pump = {});

// Help, Support: the support centre of the install folder (LocalRootDir of the suite key, read
// afresh), else the one of the working folder, else where to mail. Nothing at all when the
// suite key names no install folder.
void StartSupportCentre(const reg::Registry& registry, ui::Launcher& launcher, ui::Prompt& prompt);

}  // namespace cvd::suite
