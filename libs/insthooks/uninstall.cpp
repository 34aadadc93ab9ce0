/*
 * Removes what the trap manager and the trap viewer leave on a machine: logs, settings, shortcuts,
 * registry keys and, once no product counts them, the suite's shared parts. Each product has two
 * hooks that run in order: the first does the bulk of the deleting, the second clears the shared
 * console shortcuts and what is empty by then. Folder locations come from the registry, so files
 * must go before the key that names their folder. Each product looks for the other's key before it
 * touches what the two share.
 */
#include "libs/insthooks/uninstall.h"

#include <initializer_list>
#include <string>

#include "libs/insthooks/data_source.h"
#include "libs/insthooks/install_paths.h"
#include "libs/insthooks/program_folder_files.h"

namespace cvd::insthooks {

namespace {

namespace fs = std::filesystem;
using Names = std::initializer_list<const char*>;

// The uninstall test scripts a prompt with this same title and text, so a change here needs one
// there.
constexpr const char* kKeepSettingsQuestion = "Do you want to keep configuration settings?";
constexpr const char* kKeepSettingsTitle = "Configuration";

void RemoveFiles(const fs::path& folder, Names names) {
  for (const char* name : names) RemoveFile(folder / name);
}

void RemoveShortcuts(const fs::path& folder, Names names) {
  for (const char* name : names) RemoveFile(Shortcut(folder, name));
}

// Takes the names in the order given, so a nested folder must stand before its parent: with
// Corvida ahead of Corvida/Kestrion, Corvida would still hold a folder and stay.
void RemoveFolders(const fs::path& folder, Names names) {
  for (const char* name : names) RemoveIfEmpty(folder / name);
}

// Nullopt when the value cannot be read, which lets callers skip a folder whose place is unknown.
std::optional<fs::path> FolderValue(const reg::Registry& registry, const char* key,
                                    const char* value) {
  auto text = ReadText(registry, key, value);
  if (!text) return std::nullopt;
  return fs::path(*text);
}

// The help files the trap manager and the trap viewer share.
constexpr Names kSharedHelpFiles = {"kxw.hlp", "kxw.cnt", "Readme-kxw.txt", "kxw.GID", "kxw.FTS"};

// The trap manager's work files of earlier versions, the shared help files when the viewer is
// gone, and the install folder once it is empty.
void RemoveManagerWorkFiles(const HookContext& context, bool viewerInstalled) {
  auto install = FolderValue(context.registry, kManagerKey, "KxInstallPath");
  if (!install) return;
  RemoveFiles(*install, {"kxminstlog.txt", "KxConsole.log"});
  if (!viewerInstalled) RemoveFiles(*install, kSharedHelpFiles);
  RemoveIfEmpty(*install);
}

// The trap console's shortcuts, which the trap viewer shares.
void RemoveConsoleShortcuts(const fs::path& programs) {
  RemoveShortcuts(programs, {"Corvida/Kestrion/Kestrion Help", "Corvida/Kestrion/Readme"});
  RemoveFolders(programs, {"Corvida/Kestrion", "Corvida"});
}

// Counts the trap manager out of the suite; true when it was the last product using it.
bool ReleaseSuite(const reg::Registry& registry) {
  bool last = false;
  registry.update([&] {
    reg::Key suite;
    if (registry.openKey(reg::Hive::LocalMachine, kSuiteKey, reg::access::kAllAccess, suite) != 0)
      return 0L;
    reg::Value count;
    // A count that is missing, not a number or 0 makes the result false, so the suite stays. The
    // test for 0 also keeps the unsigned subtraction from wrapping to 4294967295.
    if (suite.query("RefCount", count) != 0 || !count.dword() || *count.dword() == 0) return 0L;
    std::uint32_t left = *count.dword() - 1;
    if (suite.set("RefCount", reg::Value::Dword(left)) != 0) return 0L;
    // Reached only when the new count was stored. From 2 the key gets 1 and the result is false;
    // from 1 it gets 0 and the result is true.
    last = left == 0;
    return 0L;
  });
  return last;
}

void RemoveSuite(const HookContext& context, bool removeSettings) {
  const auto& registry = context.registry;
  RemoveDataSource();
  if (auto root = FolderValue(registry, kSuiteKey, "LocalRootDir")) {
    RemoveFiles(*root, {"cvdConsole", "cvdManage.ico"});
    if (removeSettings) {
      if (auto database = FolderValue(registry, kSuiteKey, "DBPath")) {
        // SQLite's write-ahead log and shared-memory file belong to the database and go with it;
        // either one left behind would keep the folder from being empty.
        RemoveFiles(*database, {"cvddbv3.db-wal", "cvddbv3.db-shm", "cvddbv3.db"});
        RemoveIfEmpty(*database);
      }
    }
    RemoveFiles(*root, {"cvdhelp.hlp", "cvdhelp.cnt", "cvdhelp.GID", "libcvdUtil.so", "cvdLog.txt",
                        "cvdSupport", "cvd-support.htm"});
    RemoveIfEmpty(*root);
  }
  if (auto explorer = FolderValue(registry, kExplorerKey, "LocalRootDir")) {
    RemoveFiles(*explorer, {"cvdExplorer", "libcvdUtil.so", "cvdlog.txt"});
    RemoveIfEmpty(*explorer);
  }
  // LocalRootDir and DBPath are read from these keys above, so the keys can go only after the
  // files.
  registry.deleteKey(reg::Hive::LocalMachine, kSuiteKey, true);
  registry.deleteKey(reg::Hive::LocalMachine, kExplorerKey, true);

  fs::path programs = CommonProgramsFolder(registry);
  RemoveShortcuts(programs, {"Corvida Suite/Corvida Explorer/Corvida Explorer",
                             "Corvida/Corvida Explorer/Corvida Explorer"});
  RemoveFolders(programs, {"Corvida Suite/Corvida Explorer", "Corvida/Corvida Explorer"});
  RemoveShortcuts(programs,
                  {"Corvida Suite/Help", "Corvida/Help", "Corvida Suite/Corvida Console",
                   "Corvida/Corvida Console", "Corvida Suite/Support", "Corvida/Support"});
  RemoveFolders(programs, {"Corvida Suite", "Corvida"});
  RemoveFile(Shortcut(CommonDesktopFolder(registry), "Corvida Console"));
}

}  // namespace

void ManagerUninstInitialize(const HookContext& context) {
  const auto& registry = context.registry;
  // Any answer other than Yes removes the settings.
  bool removeSettings = context.prompt.show({.title = kKeepSettingsTitle,
                                             .text = kKeepSettingsQuestion,
                                             .icon = ui::Icon::None,
                                             .buttons = ui::Buttons::YesNo}) != ui::Answer::Yes;
  // Read before the manager key is deleted: QWVersion lives in that key and decides whether it may
  // go.
  bool eventManagerInstalled = Exists(registry, kManagerKey, "QWVersion");
  bool viewerInstalled = Exists(registry, kViewerKey);

  StopAndRemoveService(kReceiverService, context.sleep);

  if (auto install = FolderValue(registry, kManagerKey, "KxInstallPath")) {
    // What the suite's programs wrote there: the logs and work files, and the settings unless
    // they are kept.
    for (const auto& file : kProgramFolderFiles)
      if (removeSettings || !file.setting) RemoveFile(*install / file.name);
    RemoveFile(*install / "MarlowenDb" / "cvddb.ldb");
    RemoveIfEmpty(*install / "MarlowenDb");
    RemoveFiles(*install, {"procwarden", "sinkhost", "libtrapsink.so", "libcvdMail.so",
                           "liboidforge.so", "libcvdExIm.so"});
  }
  // Reads KxInstallPath from the registry itself, so it has to run while the manager key still
  // exists.
  RemoveManagerWorkFiles(context, viewerInstalled);
  if (!eventManagerInstalled) registry.deleteKey(reg::Hive::LocalMachine, kManagerKey, true);
  RemoveManagerWorkFiles(context, viewerInstalled);

  // Other products still count the suite, or no usable count was found: its files, keys and data
  // source stay.
  if (!ReleaseSuite(registry)) return;
  // The event manager still uses the database.
  if (eventManagerInstalled) removeSettings = false;
  // By now the flag decides only about the database files. With the answer No and the event
  // manager installed, trapsink.ini is already gone but cvddbv3.db stays.
  RemoveSuite(context, removeSettings);
}

void ManagerUninstUnInitialize(const HookContext& context) {
  const auto& registry = context.registry;
  if (!Exists(registry, kViewerKey)) RemoveConsoleShortcuts(CommonProgramsFolder(registry));
  // Each goes only when nothing is left beneath it.
  registry.deleteKey(reg::Hive::LocalMachine, "SOFTWARE\\Halcyra\\Marlowen", false);
  // Comes after Marlowen, because that subkey would otherwise keep this key in place.
  registry.deleteKey(reg::Hive::LocalMachine, "SOFTWARE\\Halcyra", false);
}

void ViewerUninstInitialize(const HookContext& context, ViewerState& state) {
  const auto& registry = context.registry;
  state.installPath = FolderValue(registry, kViewerKey, "InstallPath");
  // A path ending in a slash has no file name. Dropping the slash makes parent_path() below give
  // opt/Marlowen for opt/Marlowen/Viewer/, not the viewer's own folder again.
  if (state.installPath && !state.installPath->has_filename())
    state.installPath = state.installPath->parent_path();
  if (state.installPath) {
    RemoveFiles(*state.installPath, {"Norqgui.Properties", "Run.bat", "MarlowenViewer.txt",
                                     "kxvinstlog.txt", "TrapFilters.txt"});
  }
  if (!Exists(registry, kManagerKey, "KxVersion")) {
    // The shared help files lie one level above the viewer, in the trap manager's folder.
    if (state.installPath) RemoveFiles(state.installPath->parent_path(), kSharedHelpFiles);
    reg::Key suite;
    reg::Value count;
    // The count is only read here, not lowered. A missing key or value is taken as 0, so the data
    // source then goes.
    bool suiteInUse = registry.openKey(reg::Hive::LocalMachine, kSuiteKey, reg::access::kQueryValue,
                                       suite) == 0 &&
                      suite.query("RefCount", count) == 0 && count.dword().value_or(0) != 0;
    if (!suiteInUse) RemoveDataSource();
  }
  if (state.installPath) RemoveIfEmpty(*state.installPath);
}

void ViewerUninstUnInitialize(const HookContext& context, const ViewerState& state) {
  const auto& registry = context.registry;
  if (Exists(registry, kManagerKey, "KxVersion")) return;
  RemoveConsoleShortcuts(CommonProgramsFolder(registry));
  // Uses the path saved by the first hook, so it does not depend on the viewer key still being
  // there.
  if (state.installPath) RemoveIfEmpty(state.installPath->parent_path());
}

}  // namespace cvd::insthooks
