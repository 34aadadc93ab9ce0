// The launches of the Tools menu, toolbar buttons 9 to 12 and View, Log, free of any window:
// the suite's system explorer and the sibling products, each started from its command line and
// not waited for, and the log, handed to the desktop's opener.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/process/program_path.h"
#include "ui/launcher.h"
#include "ui/prompt.h"

namespace cvd::suite {

inline constexpr const char* kExplorerProgram = "cvdExplorer";

// Finds a program by its bare name as the system does for a program it is asked to start.
using ProgramSearch = std::function<std::optional<std::filesystem::path>(std::string_view)>;

// A command line of the Tools or View menu (empty when its product is not installed); a start
// that fails shows `failure` (error icon). False then.
bool Launch(ui::Launcher& launcher, ui::Prompt& prompt, const std::vector<std::string>& command,
            const std::string& failure);

// View > Log: the network-inventory library's log cvdLog.txt of the working folder in the
// desktop's text editor (Notepad's part on Windows). A failure shows the menu's error, then
// why, with what to install. False then.
inline constexpr const char* kLogFile = "cvdLog.txt";
bool ShowLog(ui::Launcher& launcher, ui::Prompt& prompt, const ui::Pump& pump = {});

// Tools > Corvida Explorer: first the explorer that start-up found (`command`, empty when it
// found none), then the program named cvdExplorer found by `search` (the console's own folder,
// its working folder, then PATH); the message when neither starts.
bool LaunchExplorer(ui::Launcher& launcher, ui::Prompt& prompt,
                    const std::vector<std::string>& command,
                    const ProgramSearch& search = process::SearchProgram);

}  // namespace cvd::suite
