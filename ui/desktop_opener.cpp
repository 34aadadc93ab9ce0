/*
 * Hands a target to the desktop's opener and turns a failure into text for the user. The work is
 * in two layers: the inner functions return the reason, or nothing on success, and the outer ones
 * show that reason in a box and return a bool. The advice in the reason depends on the step that
 * failed, the start of the opener or its work afterwards.
 */
#include "ui/desktop_opener.h"

namespace cvd::ui {

namespace {

// What the opener does for each kind, and the program it needs for it.
struct Need {
  // Continues "It opens ", and the package name follows it, so it has no full stop.
  const char* does;
  // Continues "Please install "; the full stop is added there.
  const char* install;
};

Need NeedOf(Opening what) {
  switch (what) {
    case Opening::HelpPage:
      return {"the help page in the desktop's browser",
              "a web browser (Debian package firefox-esr, for one) to read the help"};
    case Opening::WebPage:
      return {"web pages in the desktop's browser",
              "a web browser (Debian package firefox-esr, for one)"};
    case Opening::TextFile:
      return {"text files in the desktop's text editor",
              "a text editor (Debian package mousepad, for one), or a terminal (Debian package "
              "xterm) for a text editor that runs in one"};
    case Opening::Mail:
      return {"new mails in the desktop's mail program",
              "a mail program (Debian package thunderbird, for one)"};
    // Leaves the switch for the return below, which gives the function an answer on every path.
    case Opening::Share:
      break;
  }
  return {"shares in the desktop's file manager",
          "a file manager that opens smb:// shares (Debian packages nautilus and gvfs-backends, "
          "for one)"};
}

// xdg-open's exit status when the program it found for the request failed.
constexpr int kActionFailedExit = 4;

}  // namespace

std::string WhyNotOpened(const HandOff& result, Opening what, const std::string& opener) {
  const Need need = NeedOf(what);
  std::string why = WhyHandOffFailed(opener, result);
  // An opener that did not start has no exit status to judge, so this is tested first.
  if (result.startResult != 0) {
    // Only the file name is compared, so "/usr/bin/xdg-open" gets the same advice as "xdg-open".
    // Another opener gets the plain reason alone, as the package named here would not supply it.
    const auto name = std::filesystem::path(opener).filename();
    if (name == kDesktopOpener || name == kMailComposer)
      why += std::string(" It opens ") + need.does + " (Debian package xdg-utils).";
  } else if (result.exitCode == kNoHandlerExit || result.exitCode == kActionFailedExit) {
    // Other exit statuses add no advice, since they do not point to a missing or failing program.
    why += std::string(" Please install ") + need.install + ".";
  }
  return why;
}

std::optional<std::string> OpenWithDesktop(Launcher& launcher, const std::string& target,
                                           Opening what, const Pump& pump,
                                           const std::string& opener) {
  const HandOff result = launcher.handOff({opener, target}, {}, pump);
  if (!result.failed()) return std::nullopt;
  return WhyNotOpened(result, what, opener);
}

bool OpenOrSay(Launcher& launcher, Prompt& prompt, const std::string& title,
               const std::string& target, Opening what, const Pump& pump,
               const std::string& opener) {
  const auto why = OpenWithDesktop(launcher, target, what, pump, opener);
  if (!why) return true;
  prompt.show({title, "Could not open '" + target + "'.\r" + *why, Icon::Warning});
  return false;
}

std::optional<std::string> ShowHelpPage(Launcher& launcher, const std::filesystem::path& page,
                                        const Pump& pump) {
  std::error_code error;
  // With the error code a failed check gives false instead of throwing, and the opener is not
  // started.
  if (!std::filesystem::is_regular_file(page, error))
    return "The help page '" + page.string() + "' is missing.";
  return OpenWithDesktop(launcher, page.string(), Opening::HelpPage, pump);
}

bool ShowHelpOrSay(Launcher& launcher, Prompt& prompt, const std::string& title,
                   const std::string& help, const std::filesystem::path& page, const Pump& pump) {
  const auto why = ShowHelpPage(launcher, page, pump);
  if (!why) return true;
  // With "TFTP Server Help" as `help`, the box begins "Unable to display TFTP Server Help."
  prompt.show({title, "Unable to display " + help + ".\r" + *why, Icon::Critical, Buttons::Ok});
  return false;
}

}  // namespace cvd::ui
