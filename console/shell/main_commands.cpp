/*
 * Decides whether a main window command may run and starts the external programs, without touching
 * a window itself. The decisions take plain values and return a text or a caption, where an empty
 * optional means that the command may run or the caption stays. The starters return true on
 * success and otherwise show their own message through the prompt, so a caller need not report the
 * failure again.
 */
#include "console/shell/main_commands.h"

#include "console/settings/console_names.h"
#include "platform/registry/product_keys.h"
#include "platform/registry/registry_values.h"
#include "ui/desktop_opener.h"

namespace cvd::console {

namespace {

constexpr const char* kSupportProgram = "cvdSupport";
constexpr const char* kMibCompilerProgram = "oidscope";

struct Refusals {
  const char* none;
  const char* other;
};

// Gives two texts per command, one for no active child and one for a child of the wrong kind.
// Acknowledge leaves the switch and takes the return below it, which also gives the function a
// result for any other value.
Refusals RefusalsOf(TrapWindowCommand command) {
  switch (command) {
    case TrapWindowCommand::PrintPreview:
      return {"There is no active window from where the traps can be printed.",
              "The current active window should be a 'Traps' or 'Report / History' window from "
              "where traps will be printed."};
    case TrapWindowCommand::WindowProperties:
      return {"There is no active window.",
              "The current active window should be a 'Traps' or 'Report / History' window."};
    case TrapWindowCommand::TrapDetails:
      return {"There is no active window from where the selected trap's detail can be shown.",
              "The current active window should be a 'Traps' or 'Report / History' window from "
              "where selected trap's detail will be shown."};
    case TrapWindowCommand::Acknowledge:
      break;
  }
  return {
      "There is no active window from where the selected traps can be acknowledged / "
      "cleared.",
      "The current active window should be a 'Traps' window from where selected traps will "
      "be acknowledged / cleared."};
}

}  // namespace

// The checks run from general to specific, so the user reads the first reason that applies.
// Acknowledge needs a live window with rows: a History window gets the text about the wrong window
// even when it has rows. The other commands accept live and History windows and ignore hasRows.
std::optional<std::string> RefusalFor(TrapWindowCommand command, ActiveChild active, bool hasRows) {
  Refusals texts = RefusalsOf(command);
  if (active == ActiveChild::None) return texts.none;
  if (command == TrapWindowCommand::Acknowledge) {
    if (active != ActiveChild::LiveTraps) return texts.other;
    if (!hasRows) return "There are no traps that can be acknowledged / cleared.";
    return std::nullopt;
  }
  if (active == ActiveChild::Systems) return texts.other;
  return std::nullopt;
}

SystemsPopup PrepareSystemsPopup(const SystemRow& row) {
  SystemsPopup popup;
  if (row.name.empty()) {
    popup.viewTraps = "View Traps";
    popup.acknowledge = "Clear / Acknowledge Trap(s)";
  } else {
    popup.viewTraps = "View Traps For '" + row.name + "'";
    popup.acknowledge = "Clear / Acknowledge Trap(s) For '" + row.name + "'";
  }
  // The sum is 64 bits wide so that adding several 32-bit counts cannot overflow. Counts of 0, 3
  // and 1 give 4 and enable the entry; all zeros disable it.
  std::int64_t total = 0;
  for (std::int32_t count : row.counts) total += count;
  popup.acknowledgeEnabled = total > 0;
  return popup;
}

std::optional<std::string> RenameAnswer(const std::optional<std::string>& answer) {
  // A cancelled prompt and an empty text both mean no change. A name of blanks only is not empty
  // and is accepted.
  if (!answer || answer->empty()) return std::nullopt;
  return answer;
}

bool StartMibCompiler(ui::Launcher& launcher, ui::Prompt& prompt,
                      const std::filesystem::path& installPath) {
  // startDetached answers 0 when the program was started; any other value leads to the warning.
  if (launcher.startDetached({(installPath / kMibCompilerProgram).string()}, {}) == 0) return true;
  prompt.show({kProgramTitle, kMibCompilerFailedText, ui::Icon::Warning, ui::Buttons::Ok});
  return false;
}

bool StartSupport(ui::Launcher& launcher, ui::Prompt& prompt, const reg::Registry& registry,
                  const std::filesystem::path& installPath) {
  // Tries the suite's folder first and the install folder second. A missing LocalRootDir and a
  // failed start there both lead to the second attempt, and only when that fails too is the user
  // told whom to write to.
  std::string folder;
  if (reg::RegReadValue(registry, reg::Hive::LocalMachine, reg::kSuiteKey, "LocalRootDir",
                        folder) &&
      launcher.startDetached({(std::filesystem::path(folder) / kSupportProgram).string()}, {}) == 0)
    return true;
  if (launcher.startDetached({(installPath / kSupportProgram).string()}, installPath) == 0)
    return true;
  std::string contact;
  // A value that exists but is empty is treated like a missing one, so the sentence below never
  // has a gap where the contact belongs.
  if (!reg::RegReadValue(registry, reg::Hive::LocalMachine, reg::kSuiteKey, kSupportContactValue,
                         contact) ||
      contact.empty())
    contact = kNoSupportContactText;
  prompt.show(
      {kProgramTitle,
       "The support centre could not be started. Please e-mail " + contact + " for support.",
       ui::Icon::Information, ui::Buttons::Ok});
  return false;
}

bool ShowHelpContents(ui::Launcher& launcher, ui::Prompt& prompt,
                      const std::filesystem::path& helpPage, bool fromToolbar,
                      const ui::Pump& pump) {
  // The error code keeps an unreadable path from throwing; it then counts as a page that is not
  // there.
  std::error_code ignored;
  if (!std::filesystem::is_regular_file(helpPage, ignored)) {
    if (fromToolbar)
      prompt.show({kProgramTitle,
                   "Unable to display Help Contents. There is no Help associated with this "
                   "project.",
                   ui::Icon::Information, ui::Buttons::Ok});
    else
      prompt.show(
          {kProgramTitle, "Unable to display Help Contents.", ui::Icon::Critical, ui::Buttons::Ok});
    return false;
  }
  // An empty result means the page was opened; otherwise it holds the reason, which is added to
  // the message.
  const auto why = ui::OpenWithDesktop(launcher, helpPage.string(), ui::Opening::HelpPage, pump);
  if (!why) return true;
  prompt.show({kProgramTitle, "Unable to display Help Contents.\r" + *why, ui::Icon::Critical,
               ui::Buttons::Ok});
  return false;
}

}  // namespace cvd::console
