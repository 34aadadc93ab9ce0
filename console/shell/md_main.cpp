/*
 * Runs the start-up checks behind a splash window, then builds the main window, hands it its
 * window factories and loads it. Closing the splash is left to the checks when they have a message
 * to show, and otherwise happens just before the main window appears. The caller receives a window
 * only after a successful load; the other paths return an empty gMainForm and an exit code.
 */
#include "console/shell/md_main.h"

#include "console/shell/frm_splash.h"

namespace cvd::console {

StartedConsole StartConsole(const std::vector<std::string>& commandLine, ConsoleStartup startup,
                            ConsoleContext& context) {
  auto splash = std::make_unique<FrmSplash>();
  splash->show();
  splash->repaint();
  // The lambda refers to the local splash, so it must not be called after this function returns;
  // calling it twice only resets an empty pointer.
  startup.checks.closeSplash = [&splash] { splash.reset(); };

  StartedConsole started;
  switch (RunStartupChecks(startup.checks, startup.registry, startup.services.prompt, commandLine,
                           context)) {
    case StartupOutcome::kRun:
      break;
    case StartupOutcome::kEndQuietly:
      return started;
    case StartupOutcome::kEndAfterError:
      started.exitCode = 1;
      return started;
  }

  auto main = std::make_unique<FrmMain>(
      startup.services, startup.registry, context, DebugLog(context.gDebugMode),
      std::move(startup.openDatabase), std::move(startup.stopRecvEvents));
  main->setSystemsWindowFactory(std::move(startup.systemsWindow));
  main->setTrapWindowFactory(std::move(startup.trapWindow));
  main->setHistoryWindowOpener(std::move(startup.historyWindow));
  if (!main->load()) {
    // The load's message has been shown with the splash window still up; the program ends.
    started.exitCode = 1;
    return started;
  }
  splash.reset();
  main->show();
  started.gMainForm = std::move(main);
  return started;
}

}  // namespace cvd::console
