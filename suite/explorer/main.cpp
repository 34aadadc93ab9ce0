// cvdExplorer, the system explorer: browses the domains, computers and shares that the
// network-inventory library libcvdUtil.so reports.
#include <QApplication>
#include <QMessageBox>

#include "platform/registry/registry.h"
#include "suite/common/support_settings.h"
#include "suite/explorer/frm_main.h"
#include "suite/explorer/system_type.h"

// Builds the objects in the order they depend on each other: the logic uses the services,
// inventory and registry, and the window uses the logic, so destruction in reverse order leaves no
// dangling reference. A library that cannot be bound, or a start() that fails, ends the program
// with 1 before a window exists.
int main(int argc, char** argv) {
  QApplication app(argc, argv);
  using namespace cvd::explorer;
  cvd::ui::StandardServices standard;
  cvd::ui::Services services = standard.services();
  auto inventory = LoadCvdUtil();
  if (!inventory) {
    services.prompt.show({kExplorerTitle, kInstallationIncomplete, cvd::ui::Icon::Critical});
    return 1;
  }
  cvd::reg::Registry& registry = cvd::reg::Registry::Machine();
  ExplorerLogic logic(
      *inventory, registry, services.prompt, services.launcher,
      [&](const std::string& computer) { return GetSystemType(*inventory, computer); },
      cvd::suite::SupportMailAddress(registry));
  if (!logic.start()) return 1;
  FrmMain window(logic, services, QCoreApplication::applicationFilePath().toStdString());
  // Shown before activation, so the window is already up while the network is walked and progress
  // goes to its status bar.
  window.showMaximized();
  window.MyFormActivate();
  return app.exec();
}
