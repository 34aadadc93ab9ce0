#include <gtest/gtest.h>

#include <chrono>

#include "libs/insthooks/install_paths.h"
#include "libs/insthooks/tests/hook_fixture.h"
#include "libs/insthooks/uninstall.h"
#include "ui/doubles/scripted_prompt.h"

namespace cvd::insthooks {
namespace {

using testing::HookMachine;
using ui::testing::ScriptedPrompt;

// The trap manager's question before it removes anything.
const ui::Message kKeepSettings{.title = "Configuration",
                                .text = "Do you want to keep configuration settings?",
                                .icon = ui::Icon::None,
                                .buttons = ui::Buttons::YesNo};

// A trap manager installed with the suite's shared parts, the shared help files beside it,
// and, as each case says, the event manager and the trap viewer.
void Install(HookMachine& machine, std::uint32_t refCount, bool eventManager, bool viewer) {
  machine.setText(kManagerKey, "KxInstallPath", machine.path("opt/Marlowen").string());
  machine.setText(kManagerKey, "KxVersion", "3.0");
  if (eventManager) machine.setText(kManagerKey, "QWVersion", "3.0");
  machine.setDword(kSuiteKey, "RefCount", refCount);
  machine.setText(kSuiteKey, "LocalRootDir", machine.path("opt/Corvida").string());
  machine.setText(kSuiteKey, "DBPath", machine.path("db").string());
  machine.setText(kExplorerKey, "LocalRootDir", machine.path("opt/Explorer").string());
  for (const char* file :
       {"opt/Marlowen/trapsink.ini", "opt/Marlowen/procwarden", "opt/Marlowen/libtrapsink.so",
        "opt/Marlowen/MarlowenDb/cvddb.ldb", "opt/Marlowen/mymibs.out",
        "opt/Marlowen/mymibs.def.lock", "opt/Marlowen/KxConsole.log", "opt/Marlowen/kxw.hlp",
        "opt/Corvida/cvdConsole", "opt/Corvida/cvdSupport", "db/cvddbv3.db", "db/cvddbv3.db-wal",
        "opt/Explorer/cvdExplorer", "share/applications/Corvida/Corvida Console.desktop",
        "share/applications/Corvida/Kestrion/Kestrion Help.desktop",
        "share/applications/Corvida Suite/Corvida Explorer/Corvida Explorer.desktop",
        "desktop/Corvida Console.desktop"})
    machine.touch(file);
  // The receiver's log with its rotated copy, a MIB store the consoles compiled, and the radio
  // programs' settings and logs.
  for (const char* file :
       {"trapsinklog.txt", "trapsinklog.txt.bak", "mymibs.bin", "mymibs.bin.lock", "mymibs.bak",
        "zarnserver.properties", "ZarnNetMonLog.txt", "ZarnNetMonLog-old.txt", "ZarncmdLog.txt"})
    machine.touch(std::string("opt/Marlowen/") + file);
  if (viewer) {
    machine.setText(kViewerKey, "InstallPath", machine.path("opt/Marlowen/Viewer").string());
    machine.touch("opt/Marlowen/Viewer/Norqgui.jar");
  }
  ASSERT_TRUE(CreateEventDataSource(machine.path("db/cvddbv3.db").string()));
}

// Uninstalling the trap manager: (RefCount, the answer to "keep configuration settings?",
// which other products stay) against the files, keys and data sources left behind.
TEST(ManagerUninstallTest, LeavesWhatTheOtherProductsStillUse) {
  struct Case {
    const char* what;
    std::uint32_t refCount;
    bool keepSettings, eventManager, viewer;
    // What is left afterwards.
    bool settings, database, dataSource, suite, managerKey, helpAndConsoleShortcuts;
  } cases[] = {
      {"another product uses the suite", 2, true, false, false, true, true, true, true, false,
       false},
      {"last product, keep settings", 1, true, false, false, true, true, false, false, false,
       false},
      {"last product, remove settings", 1, false, false, false, false, false, false, false, false,
       false},
      {"remove settings, the event manager stays", 1, false, true, false, false, true, false, false,
       true, false},
      {"the trap viewer stays", 1, true, false, true, true, true, false, false, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    HookMachine machine;
    Install(machine, c.refCount, c.eventManager, c.viewer);
    ScriptedPrompt prompt;
    prompt.expect(kKeepSettings, c.keepSettings ? ui::Answer::Yes : ui::Answer::No);
    HookContext context{machine.registry(), prompt, [](std::chrono::milliseconds) {}};
    ManagerUninstInitialize(context);
    ManagerUninstUnInitialize(context);

    prompt.verify();
    // The MIB store the consoles compiled is a setting, its writers' lock file with it, and the
    // radio programs' settings.
    for (const char* setting :
         {"opt/Marlowen/trapsink.ini", "opt/Marlowen/mymibs.bin", "opt/Marlowen/mymibs.bin.lock",
          "opt/Marlowen/mymibs.bak", "opt/Marlowen/zarnserver.properties"})
      EXPECT_EQ(machine.exists(setting), c.settings) << setting;
    for (const char* gone :
         {"opt/Marlowen/procwarden", "opt/Marlowen/libtrapsink.so", "opt/Marlowen/MarlowenDb",
          "opt/Marlowen/mymibs.out", "opt/Marlowen/mymibs.def.lock", "opt/Marlowen/KxConsole.log",
          "opt/Marlowen/trapsinklog.txt", "opt/Marlowen/trapsinklog.txt.bak",
          "opt/Marlowen/ZarnNetMonLog.txt", "opt/Marlowen/ZarnNetMonLog-old.txt",
          "opt/Marlowen/ZarncmdLog.txt"})
      EXPECT_FALSE(machine.exists(gone)) << gone;
    EXPECT_EQ(machine.exists("db/cvddbv3.db"), c.database);
    EXPECT_EQ(machine.exists("db/cvddbv3.db-wal"), c.database);
    EXPECT_EQ(machine.dataSources().find("[cvddb]") != std::string::npos, c.dataSource);
    for (const char* suite :
         {"opt/Corvida/cvdConsole", "opt/Corvida/cvdSupport", "opt/Explorer/cvdExplorer",
          "share/applications/Corvida/Corvida Console.desktop", "share/applications/Corvida Suite",
          "desktop/Corvida Console.desktop"})
      EXPECT_EQ(machine.exists(suite), c.suite) << suite;
    EXPECT_EQ(Exists(machine.registry(), kSuiteKey), c.suite);
    EXPECT_EQ(Exists(machine.registry(), kExplorerKey), c.suite);
    if (c.suite) {
      reg::Value count;
      reg::Key suite;
      machine.registry().openKey(reg::Hive::LocalMachine, kSuiteKey, reg::access::kRead, suite);
      suite.query("RefCount", count);
      EXPECT_EQ(count.dword(), c.refCount - 1);
    }
    EXPECT_EQ(Exists(machine.registry(), kManagerKey), c.managerKey);
    // The Halcyra keys go once nothing is left beneath them.
    EXPECT_EQ(Exists(machine.registry(), "SOFTWARE\\Halcyra"), c.suite || c.managerKey || c.viewer);
    EXPECT_EQ(machine.exists("opt/Marlowen/kxw.hlp"), c.helpAndConsoleShortcuts);
    EXPECT_EQ(machine.exists("share/applications/Corvida/Kestrion/Kestrion Help.desktop"),
              c.helpAndConsoleShortcuts);
    EXPECT_EQ(machine.exists("opt/Marlowen"), c.settings || c.viewer);
  }
}

// Uninstalling the trap viewer: its own files go, the shared parts only when the trap
// manager is gone too and no product counts the suite.
TEST(ViewerUninstallTest, SharedPartsGoOnlyWithTheTrapManagerGone) {
  struct Case {
    const char* what;
    bool manager;
    std::uint32_t refCount;
    bool helpLeft, dataSourceLeft;
  } cases[] = {
      {"trap manager installed", true, 1, true, true},
      {"alone, suite still counted", false, 1, false, true},
      {"alone, suite not counted", false, 0, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    HookMachine machine;
    if (c.manager) machine.setText(kManagerKey, "KxVersion", "3.0");
    machine.setDword(kSuiteKey, "RefCount", c.refCount);
    machine.setText(kViewerKey, "InstallPath", machine.path("opt/Marlowen/Viewer").string());
    for (const char* file :
         {"opt/Marlowen/Viewer/Run.bat", "opt/Marlowen/Viewer/TrapFilters.txt",
          "opt/Marlowen/kxw.hlp", "share/applications/Corvida/Kestrion/Readme.desktop"})
      machine.touch(file);
    ASSERT_TRUE(CreateEventDataSource(machine.path("db/cvddbv3.db").string()));

    ScriptedPrompt prompt;
    HookContext context{machine.registry(), prompt, {}};
    ViewerState state;
    ViewerUninstInitialize(context, state);
    EXPECT_FALSE(machine.exists("opt/Marlowen/Viewer"));
    EXPECT_EQ(machine.exists("opt/Marlowen/kxw.hlp"), c.helpLeft);
    EXPECT_EQ(machine.dataSources().find("[cvddb]") != std::string::npos, c.dataSourceLeft);
    ViewerUninstUnInitialize(context, state);
    EXPECT_EQ(machine.exists("share/applications/Corvida"), c.manager);
    EXPECT_EQ(machine.exists("opt/Marlowen"), c.helpLeft);
    EXPECT_TRUE(prompt.shown().empty());
  }
}

// Nothing installed: the hooks pass over every missing file, key, service and data source.
TEST(ManagerUninstallTest, NothingInstalledIsNoFailure) {
  HookMachine machine;
  ScriptedPrompt prompt;
  prompt.expect(kKeepSettings, ui::Answer::No);
  HookContext context{machine.registry(), prompt, [](std::chrono::milliseconds) {}};
  ManagerUninstInitialize(context);
  ManagerUninstUnInitialize(context);
  EXPECT_FALSE(Exists(machine.registry(), "SOFTWARE\\Halcyra"));
}

}  // namespace
}  // namespace cvd::insthooks
