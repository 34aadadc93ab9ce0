// The commands of the console's main window that do not need a window to decide: which active
// child a command may act on, the Systems popup's captions, and the programs the console
// starts (its acknowledgements in the event database: console/common/trap_acknowledgement.h).
// The main window calls these and applies the results to its child windows; tests call them
// directly.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "console/common/system_rows.h"
#include "platform/registry/registry.h"
#include "ui/launcher.h"
#include "ui/prompt.h"

namespace cvd::console {

// What the main window's active child is.
enum class ActiveChild { None, LiveTraps, History, Systems };

// Commands that act on the active trap window.
enum class TrapWindowCommand { PrintPreview, WindowProperties, TrapDetails, Acknowledge };

// The information text a command shows instead of running, or nothing when it may run.
// `hasRows` matters only to Acknowledge.
std::optional<std::string> RefusalFor(TrapWindowCommand command, ActiveChild active,
                                      bool hasRows = true);

inline constexpr const char* kNoWindowToRenameText =
    "There is no active window that can be renamed.";
inline constexpr const char* kRenamePromptText = "Enter New Name: ";
inline constexpr const char* kNoWindowToCloseText = "There is no active window that can be closed.";
inline constexpr const char* kMibCompilerFailedText = "Could not start 'Mib Compiler'.";
// The support address is a setting of the site: REG_SZ SupportContact under the suite's key
// (the receiver's size warning names the same contact); without it the message asks the user
// to write to "your support contact".
inline constexpr const char* kSupportContactValue = "SupportContact";
inline constexpr const char* kNoSupportContactText = "your support contact";

// The Systems popup as it opens on a row.
struct SystemsPopup {
  std::string viewTraps;
  std::string acknowledge;
  bool acknowledgeEnabled = false;
  bool operator==(const SystemsPopup&) const = default;
};
SystemsPopup PrepareSystemsPopup(const SystemRow& row);

// The new caption a rename answer gives, or nothing when the caption stays.
std::optional<std::string> RenameAnswer(const std::optional<std::string>& answer);

// Starts the MIB compiler window `oidscope` of the install folder; warns when it cannot.
bool StartMibCompiler(ui::Launcher& launcher, ui::Prompt& prompt,
                      const std::filesystem::path& installPath);

// Starts the support centre `cvdSupport`: from the suite's folder (LocalRootDir of
// HKLM\SOFTWARE\Halcyra\Corvida), else from the install folder; else says where to write.
bool StartSupport(ui::Launcher& launcher, ui::Prompt& prompt, const reg::Registry& registry,
                  const std::filesystem::path& installPath);

// The console's help, a local HTML page opened in the desktop's browser (xdg-open). Without
// the page: the error of the menu, or the toolbar's information. An opener that is missing or
// finds no browser: the error, with what to install.
inline constexpr const char* kHelpPage = "kxconsole-help.html";
bool ShowHelpContents(ui::Launcher& launcher, ui::Prompt& prompt,
                      const std::filesystem::path& helpPage, bool fromToolbar,
                      const ui::Pump& pump = {});

}  // namespace cvd::console
