/*
 * Builds the window title and turns a button press into one detached start. A result other than
 * success becomes a single critical message, its ending chosen by the error code.
 */
#include "radio/installer/installer_logic.h"

#include "platform/win32/win32_errors.h"

namespace cvd::radio {

std::string InstallerTitle(int major, int minor, int revision) {
  return "Zarn Orvel " + std::to_string(major) + "." + std::to_string(minor) + "." +
         std::to_string(revision);
}

namespace {

std::string Reason(long error) {
  switch (error) {
    case win32::kErrorFileNotFound:
    case win32::kErrorPathNotFound:
      return "it was not found. Start the installer from the top folder of the installation "
             "medium.";
    case win32::kErrorAccessDenied:
      return "it is not allowed to run.";
    case win32::kErrorBadExeFormat:
      return "it is not a program this computer can run.";
    default:
      // Codes with no wording of their own show as a number: 87 gives "error 87."
      return "error " + std::to_string(error) + ".";
  }
}

}  // namespace

void InstallerLogic::start(const char* program) {
  // The empty second argument sets no working directory for the program.
  const long error = launcher_.startDetached({program}, {});
  if (error == win32::kErrorSuccess) return;
  prompt_.show({kInstallerCaption, std::string("Cannot start ") + program + ": " + Reason(error),
                ui::Icon::Critical, ui::Buttons::Ok});
}

}  // namespace cvd::radio
