// KxConsole: the trap console. Starts on the registry of this machine (CVD_ROOT) and the
// data source cvddb, one instance per user.
#include <QApplication>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "console/common/kxsins_binding.h"
#include "console/shell/console_windows.h"
#include "console/shell/md_main.h"
#include "console/views/frm_devices.h"
#include "console/views/frm_traps.h"
#include "db/odbc/database.h"
#include "platform/admin/admin.h"
#include "ui/widgets/services.h"
#include "ui/widgets/single_instance.h"

int main(int argc, char** argv) {
  using namespace cvd;
  QApplication application(argc, argv);
  // exec() below returns once the last window is closed, and that ends the program.
  application.setQuitOnLastWindowClosed(true);

  // These objects are declared ahead of the startup because its functions capture them by
  // reference. Locals are destroyed in reverse order, so they outlast the console built from them,
  // and the ODBC environment outlasts its connection.
  ui::StandardServices standard;
  ui::SingleInstance instance("KxConsole");
  db::Environment odbc;
  console::ConsoleContext context;
  console::KxsInsEventFeed feed;

  console::ConsoleStartup startup{
      .checks = {.claimInstance = [&] { return instance.claim(); },
                 .activatePrevInstance = [&] { return instance.activatePrevious(); },
                 .isUserAdministrator = [] { return admin::IsUserAdministrator(); },
                 .enterFolder =
                     [](const std::string& folder) {
                       // The overload with an error code reports a missing folder as false instead
                       // of throwing.
                       std::error_code error;
                       std::filesystem::current_path(folder, error);
                       return !error;
                     },
                 .closeSplash = {}},
      .services = standard.services(),
      .registry = reg::Registry::Machine(),
      .openDatabase =
          [&] {
            return std::make_unique<db::Connection>(odbc, "cvddb", std::chrono::seconds(120));
          },
      .stopRecvEvents = [] { return console::StopRecvEvents(); },
      .systemsWindow = [&feed](console::MainWindow& main) -> console::SystemsWindow* {
        return new console::FrmDevices(main, feed, console::ClockSeconds(main.services().clock));
      },
      .trapWindow = [](console::MainWindow& main, std::int32_t LoadStatus) -> console::TrapWindow* {
        auto* window = new console::FrmTraps(main);
        // LoadStatus is set before the window is handed back, so the caller never sees it without
        // its status.
        window->logic().LoadStatus = LoadStatus;
        return window;
      },
      .historyWindow = [](console::MainWindow& main) { console::OpenHistoryWindow(main); },
  };

  std::vector<std::string> commandLine(argv + 1, argv + argc);
  console::StartedConsole started = console::StartConsole(commandLine, startup, context);
  // Without a main form there is nothing to run, so the exit code is returned and the event loop
  // is not entered.
  if (!started.gMainForm) return started.exitCode;
  console::FrmMain& gMainForm = *started.gMainForm;
  // The dialogs are attached before exec(), so they are in place when the first menu command
  // arrives, and they live until main returns.
  console::ConsoleWindows windows(gMainForm);
  gMainForm.setConsoleDialogs(windows);
  // Registered only now because the handler needs a finished main form to bring to the front.
  instance.onActivate([&gMainForm] { return ui::ShowMaximizedInFront(gMainForm); });
  return application.exec();
}
