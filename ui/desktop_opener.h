// Hands pages, files and addresses to the desktop's opener (xdg-open), which shows each in the
// program the desktop keeps for its kind, and says why when it could not: the opener missing,
// or the program it needs, with the Debian package to install. The mail composer (xdg-email)
// fails the same ways and is explained the same way.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "ui/launcher.h"
#include "ui/prompt.h"

namespace cvd::ui {

// What is handed to the opener; each kind needs a program of its own.
enum class Opening {
  HelpPage,  // a local help page: a web browser
  WebPage,   // a web address: a web browser
  TextFile,  // a log or print file: a text editor
  Share,     // an smb:// share: a file manager that reaches shares
  Mail,      // a new mail, handed to xdg-email: a mail program
};

// Why `opener` could not open something of kind `what`, from the hand-off's result: one
// sentence that names the opener and why (WhyHandOffFailed), then what to install: the opener
// itself (xdg-open or xdg-email, by name or path) when it did not start, the program for that
// kind when it found none (exit status 3) or could not run the one it found (4).
std::string WhyNotOpened(const HandOff& result, Opening what,
                         const std::string& opener = kDesktopOpener);

// Hands `target` to `opener` from the caller's working folder and waits as Launcher::handOff
// does; why it was not opened (WhyNotOpened), or nothing when it was.
std::optional<std::string> OpenWithDesktop(Launcher& launcher, const std::string& target,
                                           Opening what, const Pump& pump = {},
                                           const std::string& opener = kDesktopOpener);

// OpenWithDesktop, and where it fails a box titled `title`: "Could not open '<target>'." and
// why on a line of its own (warning icon). True when it was opened.
bool OpenOrSay(Launcher& launcher, Prompt& prompt, const std::string& title,
               const std::string& target, Opening what, const Pump& pump = {},
               const std::string& opener = kDesktopOpener);

// A local help page: the opener starts whatever the name is, so a page that is not there is
// said here ("The help page '...' is missing."); else OpenWithDesktop's answer.
std::optional<std::string> ShowHelpPage(Launcher& launcher, const std::filesystem::path& page,
                                        const Pump& pump = {});
// ShowHelpPage, and where it fails a box titled `title`: "Unable to display <help>." and why
// on a line of its own (error icon). True when the page is shown.
bool ShowHelpOrSay(Launcher& launcher, Prompt& prompt, const std::string& title,
                   const std::string& help, const std::filesystem::path& page,
                   const Pump& pump = {});

}  // namespace cvd::ui
