// cvdConsole, the suite management console: the computer inventory of the event database,
// its groups, discovery through libcvdUtil.so and the database's compaction.
#include <unistd.h>

#include <QApplication>

#include "db/odbc/database.h"
#include "platform/registry/registry.h"
#include "suite/common/frm_splash.h"
#include "suite/console/compaction.h"
#include "suite/console/console_names.h"
#include "suite/console/frm_main.h"
#include "suite/console/frm_net_access_sel.h"
#include "suite/console/help_logic.h"
#include "suite/console/startup_logic.h"
#include "ui/widgets/services.h"
#include "ui/widgets/single_instance.h"

using namespace cvd;
using namespace cvd::suite;

// Locals are destroyed in reverse order, and several hold references to earlier ones: the window
// uses the services, registry and library binding, and the connect function uses the ODBC
// environment. Keep the declarations in this order.
int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ui::StandardServices standard;
  ui::Services services = standard.services();

  ui::SingleInstance instance("cvdConsole");
  // A failed claim means another instance holds the name. The exit code is 0 when that instance
  // was brought forward, 1 when the user has to switch by hand.
  if (!instance.claim()) {
    if (instance.activatePrevious()) return 0;
    services.prompt.show({kProgramTitle,
                          "You are already running an instance of 'Corvida Management Console'. "
                          "Please switch to it manually as error was encountered while trying to "
                          "switch to the previous instance.",
                          ui::Icon::Warning});
    return 1;
  }

  reg::Registry& registry = reg::Registry::Machine();
  CvdUtil util;
  db::Environment odbc;
  auto connect = [&odbc] {
    return std::make_unique<db::Connection>(odbc, kDataSource, std::chrono::seconds(15));
  };
  // Declared before the start-up logic because its show and close functions capture this pointer
  // by reference; it stays null until show runs.
  std::unique_ptr<FrmSplash> splash;
  StartupLogic startup(
      registry, util, services.prompt,
      [](const std::filesystem::path& dir) { return chdir(dir.c_str()) == 0; }, connect,
      {.show =
           [&splash] {
             splash = std::make_unique<FrmSplash>(QPixmap(kSplashPicture), "Management Console");
             splash->showNow();
           },
       .close = [&splash] { splash.reset(); }});
  // An empty result ends the program with code 1, and no message is added here.
  std::optional<ConsoleSetup> setup = startup.run();
  if (!setup) return 1;

  bool autoDiscover = false;
  unsigned char mode = 0;
  try {
    // False means no mode could be read, and the user is asked; otherwise 0 is manual and any
    // other value turns automatic discovery on.
    if (util.getNetAccessMode(mode)) {
      autoDiscover = mode != 0;
    } else {
      // The first start: the user chooses how computers are to be added.
      FrmNetAccessSel choice(services, util, false);
      services.dialogs.run(choice);
      autoDiscover = choice.automatic();
    }
  } catch (const BindingError& error) {
    services.prompt.show({kProgramTitle, error.what(), ui::Icon::Critical});
    return 1;
  }
  // Must come before the window is built, since building it moves the connection out of the setup
  // and leaves that pointer null.
  if (IsDatabaseOverLimit(registry, *setup->connection))
    services.prompt.show({kProgramTitle,
                          "Database size is now larger than the set limit.\rIt is recommended "
                          "that the Database be compacted using [Tools | Database Maintenance]",
                          ui::Icon::Information});

  const std::filesystem::path helpFile =
      std::filesystem::path(QCoreApplication::applicationDirPath().toStdString()) / kHelpFile;
  FrmMain window(services, {registry, util, setup->products, connect, helpFile},
                 std::move(setup->connection), autoDiscover);
  // Registered only once the window exists, because the handler captures it by reference.
  instance.onActivate([&window] { return ui::ShowMaximizedInFront(window); });
  window.show();
  window.myFormActivate();
  return app.exec();
}
