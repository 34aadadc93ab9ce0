// The console's start-up routine (mdMain): the splash window, the start-up checks, then the
// main window, loaded and shown. What the checks and the main window ask of the machine comes
// in as ConsoleStartup, so that tests start the console on a registry and data source of
// their own.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "console/common/console_context.h"
#include "console/shell/frm_main.h"
#include "console/shell/main_logic.h"
#include "console/shell/startup_logic.h"
#include "platform/registry/registry.h"
#include "ui/widgets/services.h"

namespace cvd::console {

struct ConsoleStartup {
  StartupChecks checks;  // closeSplash is set by StartConsole
  ui::Services services;
  reg::Registry registry;
  OpenDatabaseFn openDatabase;
  StopRecvEventsFn stopRecvEvents;
  // The Systems window the main window opens at its first activation.
  SystemsWindowFactory systemsWindow;
  // The live trap window "All Traps " it opens beside the Systems window.
  TrapWindowFactory trapWindow;
  // The history window of Reports > Report / History.
  HistoryWindowOpener historyWindow;
};

// The result of a start: the shown main window (gMainForm), or none and the exit code.
struct StartedConsole {
  std::unique_ptr<FrmMain> gMainForm;
  int exitCode = 0;
};

// Runs the start-up: the console then runs in the caller's event loop when gMainForm is set.
// `context` must outlive the main window.
StartedConsole StartConsole(const std::vector<std::string>& commandLine, ConsoleStartup startup,
                            ConsoleContext& context);

}  // namespace cvd::console
