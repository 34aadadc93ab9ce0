// What the radio product's installer launcher does, without Qt: its title with the program's
// version, and the two buttons that start the client's or the server's set-up program from
// the installation medium.
#pragma once

#include <string>

#include "ui/launcher.h"
#include "ui/prompt.h"

namespace cvd::radio {

inline constexpr const char* kInstallerCaption = "Zarnox Installer";
// The set-up programs, relative to the current folder (the medium's top when started from it).
inline constexpr const char* kClientSetup = "./ZarnoxClient/Setup";
inline constexpr const char* kServerSetup = "./ZarnoxServer/Setup";

// "Zarn Orvel 3.4.3": each number in plain decimal.
std::string InstallerTitle(int major, int minor, int revision);

class InstallerLogic {
 public:
  InstallerLogic(ui::Launcher& launcher, ui::Prompt& prompt)
      : launcher_(launcher), prompt_(prompt) {}

  // Starts the set-up program and returns at once, without waiting for it. One that cannot
  // be started is named in a message; the window stays as it was.
  void startClientSetup() { start(kClientSetup); }
  void startServerSetup() { start(kServerSetup); }

 private:
  void start(const char* program);

  ui::Launcher& launcher_;
  ui::Prompt& prompt_;
};

}  // namespace cvd::radio
