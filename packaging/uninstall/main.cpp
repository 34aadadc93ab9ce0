// halcyra-uninstall [PREFIX]: the uninstall program of an installation (it runs without the
// checkout; scripts/install --uninstall runs the build's on PREFIX). It works on the
// installation it belongs to, the folder above its bin, or the one named, with the state
// folder, odbc.ini files and unit folder its install used.
//
// Nothing is removed until it is sure it can take the installation away: it stops when this
// user may not change the installed files, the registry store or the odbc.ini files, or may not
// stop and delete the receiver service KxReceiver, and says who can. Then it disables the boot
// unit and calls the trap manager's uninstall hooks of libKxsIns.so, and the trap viewer's of
// libKxvIns.so when a viewer is registered, around the removal of the installed files, as the
// uninstall program of the product did: the first hook asks whether to keep the configuration
// settings and removes what the product made besides its files (work files, the suite's keys,
// data source and shortcuts); then every file the installation recorded goes, then the second
// hook removes what is left of the shortcuts and keys. Last, what the set-up changed besides:
// the values and keys it recorded as made by it in the registry (while another product keeps
// the suite, only those of the trap manager's own keys), the odbc.ini files as they were, and,
// when the settings and the database went, what the suite wrote in the machine state folder
// since the first install found it. It says what it kept, and what it left that is not the
// suite's.
#include <dlfcn.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "libs/insthooks/install_paths.h"
#include "libs/kxsins/kxsins_api.h"
#include "packaging/uninstall/installed_files.h"
#include "packaging/uninstall/installed_odbc.h"
#include "packaging/uninstall/installed_registry.h"
#include "packaging/uninstall/installed_settings.h"
#include "packaging/uninstall/receiver_service.h"
#include "packaging/uninstall/suite_state.h"
#include "platform/nofollow/folder.h"
#include "platform/nofollow/records.h"
#include "platform/process/process.h"
#include "platform/process/program_path.h"
#include "platform/registry/registry.h"

namespace {

namespace fs = std::filesystem;

using Initialize = std::int32_t(void*, std::int32_t, std::int32_t);
using UnInitialize = std::int32_t(std::int32_t, std::int32_t, std::int32_t);

using cvd::packaging::kSystemUnitFolder;
constexpr const char* kUnit = "halcyra.service";

// One library's pair of hooks, bound by name as the uninstall program binds them.
struct Hooks {
  void* library = nullptr;
  Initialize* initialize = nullptr;
  UnInitialize* unInitialize = nullptr;

  bool bind(const fs::path& file) {
    library = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return false;
    initialize = reinterpret_cast<Initialize*>(dlsym(library, "UninstInitialize"));
    unInitialize = reinterpret_cast<UnInitialize*>(dlsym(library, "UninstUnInitialize"));
    return initialize != nullptr && unInitialize != nullptr;
  }
};

// True when the HKLM key exists (and, with a value name, holds that value).
bool Exists(const char* key, const char* value = nullptr) {
  cvd::reg::Key open;
  cvd::reg::Value data;
  return cvd::reg::Registry::Machine().openKey(cvd::reg::Hive::LocalMachine, key,
                                               cvd::reg::access::kQueryValue, open) == 0 &&
         (value == nullptr || open.query(value, data) == 0);
}

std::string AccountName(uid_t uid) {
  const passwd* account = getpwuid(uid);
  return account != nullptr ? account->pw_name : std::to_string(uid);
}

// Runs the program `name` (found in PATH) with `args`; false when it could not, or failed.
bool RunTool(const std::string& name, const std::vector<std::string>& args) {
  auto program = cvd::process::SearchProgram(name);
  if (!program) return false;
  std::vector<std::string> argv{program->string()};
  argv.insert(argv.end(), args.begin(), args.end());
  cvd::process::StartOptions options;
  options.inheritOutput = true;
  cvd::process::Process tool;
  if (cvd::process::Start(argv, options, tool) != 0) return false;
  tool.wait();
  return tool.exitCode() == 0;
}
bool Systemctl(const std::vector<std::string>& args) { return RunTool("systemctl", args); }

std::string Joined(const std::vector<std::string>& names) {
  std::string text;
  for (const auto& name : names) text += (text.empty() ? "" : " ") + name;
  return text;
}

// The files below `folder` (links included), relative to it and sorted.
std::vector<std::string> FilesBelow(const fs::path& folder) {
  std::vector<std::string> files;
  std::error_code ignored;
  for (fs::recursive_directory_iterator it(folder, ignored), end; !ignored && it != end;
       it.increment(ignored)) {
    if (!it->is_directory(ignored) || it->is_symlink(ignored))
      files.push_back(fs::relative(it->path(), folder, ignored).string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2) {
    std::fprintf(stderr, "Usage: halcyra-uninstall [PREFIX]\n");
    return 2;
  }
  // The installation: the folder above its own bin, or the one named (scripts/install runs the
  // build's program on it rather than the one in its bin, which the administrators' group
  // writes).
  auto own = cvd::process::OwnProgram();
  if (!own && argc == 1) {
    std::fprintf(stderr, "halcyra-uninstall: cannot find its own installation\n");
    return 1;
  }
  const fs::path prefix = argc == 2
                              ? (fs::absolute(argv[1]) / "bin").lexically_normal().parent_path()
                              : own->parent_path().parent_path();
  const fs::path self = prefix / "bin" / "halcyra-uninstall";
  const fs::path records = prefix / "share" / "halcyra";
  // The state folder, odbc.ini files and unit folder its install used, which it sets.
  auto used = cvd::packaging::ReadSettings(records / cvd::packaging::kSettingsRecord);
  if (!used.others.empty()) {
    std::fprintf(stderr,
                 "halcyra-uninstall: the environment names another state folder or data source "
                 "than this installation's; nothing was removed:\n");
    for (const auto& other : used.others) std::fprintf(stderr, "  %s\n", other.c_str());
    std::fprintf(stderr, "Unset them, or set them to this installation's, and run it again.\n");
    return 1;
  }
  for (const auto& [name, value] : used.recorded) setenv(name.c_str(), value.c_str(), 1);
  const fs::path state = cvd::reg::Registry::DefaultRoot().lexically_normal();

  // The prefix as a shell word (the closing quote follows in the texts below).
  std::string quoted = "'";
  for (char c : prefix.string()) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  // Without its hooks (an install whose copy of the tree was cut short), the installation is
  // completed by its install first.
  auto incomplete = [&] {
    std::fprintf(stderr,
                 "halcyra-uninstall: the installation in %s is incomplete (%s); nothing was "
                 "removed.\nComplete it with the install it came from (scripts/install --prefix "
                 "%s'), then uninstall it.\n",
                 prefix.c_str(), dlerror(), quoted.c_str());
    return 1;
  };
  // A copy of the tree cut short (the machine stopped during the install) is taken away by the
  // install, which recorded what was there before it.
  if (fs::exists(fs::symlink_status(prefix / ".copy-unfinished"))) {
    std::fprintf(stderr,
                 "halcyra-uninstall: the copy of the installation into %s was cut short; nothing "
                 "was removed.\nTake it away with the install it came from (scripts/install "
                 "--uninstall --prefix %s'), or complete it (scripts/install --prefix %s').\n",
                 prefix.c_str(), quoted.c_str(), quoted.c_str());
    return 1;
  }
  // The registry store, which the install makes at its registry step. Without it the install
  // stopped before that step: there is no service, no key or value and nothing a hook would
  // find by them, and the store is not looked at, as a look would make it.
  const bool registryMade =
      fs::exists(fs::symlink_status(state / cvd::reg::Registry::kFileName));
  Hooks manager, viewer;
  if (!manager.bind(prefix / "lib" / "libKxsIns.so")) return incomplete();
  bool viewerInstalled = registryMade && Exists(cvd::insthooks::kViewerKey);
  if (viewerInstalled && !viewer.bind(prefix / "lib" / "libKxvIns.so")) return incomplete();

  cvd::packaging::InstalledFiles installed;
  cvd::packaging::ReadRecord(records / "install-manifest.txt", installed);
  cvd::packaging::ReadRecord(records / "setup-manifest.txt", installed);
  cvd::packaging::InstalledRegistry written;
  cvd::packaging::ReadRegistryRecord(records / "setup-registry.txt", written);
  cvd::packaging::InstalledOdbc odbc;
  cvd::packaging::ReadOdbcRecord(records / "setup-odbc.txt", odbc);
  // The machine state folder as the first install found it: the folder (the first folder of
  // the record) and its entries, with its mode and owners where it was there. The records of
  // the state folder, which the administrators' group may write, are read once, each from the
  // descriptor that was checked (platform/nofollow/records.h), and the folders one names are
  // taken only where installs make them. Installs of an earlier version kept the state
  // folder's record with the program.
  cvd::packaging::InstalledFiles stateBefore;
  auto stateRecord = cvd::nofollow::ReadRecord(state, cvd::packaging::kStateRecord);
  if (!stateRecord.text && stateRecord.why.empty()) {
    std::ifstream kept(records / cvd::packaging::kStateRecord);
    if (kept)
      stateRecord.text.emplace(std::istreambuf_iterator<char>(kept),
                               std::istreambuf_iterator<char>());
  }
  const std::string stateText = stateRecord.text.value_or("");
  cvd::packaging::ReadStateRecord(stateText, stateBefore);
  auto foldersRecord = cvd::nofollow::ReadRecord(state, cvd::packaging::kMadeFoldersRecord);
  std::string why = stateRecord.why;
  const fs::path& untrusted = why.empty() ? foldersRecord.path : stateRecord.path;
  if (why.empty()) why = foldersRecord.why;
  if (why.empty())
    why =
        cvd::packaging::ReadMadeFolders(foldersRecord.text.value_or(""), state, prefix, installed);
  if (!why.empty()) {
    std::fprintf(stderr,
                 "halcyra-uninstall: %s %s: it is not taken as the install's record, and nothing "
                 "was removed.\nLook at it, and mend or remove it.\n",
                 untrusted.c_str(), why.c_str());
    return 1;
  }

  const char* unitFolder = std::getenv("CVD_UNIT_DIR");
  const bool systemdUnit = (unitFolder == nullptr || *unitFolder == '\0' ||
                            fs::path(unitFolder).lexically_normal() == kSystemUnitFolder) &&
                           fs::is_directory("/run/systemd/system");

  // What the uninstall changes in place; each must be this user's to change.
  std::vector<fs::path> rewritten = cvd::packaging::OdbcFilesToChange(odbc);
  rewritten.insert(rewritten.end(), {state, state / cvd::reg::Registry::kFileName});
  if (systemdUnit) rewritten.push_back(kSystemUnitFolder);
  auto denied = cvd::packaging::NotWritable(installed, rewritten);
  if (!denied.empty()) {
    struct stat info {};
    std::string owner = stat(denied.front().c_str(), &info) == 0 ? AccountName(info.st_uid) : "";
    std::string who = owner.empty() || owner == "root" ? "root" : owner + " or root";
    std::fprintf(stderr,
                 "halcyra-uninstall: %s may not change %s%s: only %s can uninstall this "
                 "installation; nothing was removed.\n",
                 AccountName(getuid()).c_str(), denied.front().c_str(),
                 denied.size() > 1 ? " (and more)" : "", who.c_str());
    if (who == "root") std::fprintf(stderr, "Run it as root: sudo %s\n", self.c_str());
    return 1;
  }
  if (std::string why = registryMade ? cvd::packaging::StopAndDeleteReceiver() : std::string();
      !why.empty()) {
    std::fprintf(stderr, "halcyra-uninstall: %s Nothing was removed.\n", why.c_str());
    if (getuid() != 0) std::fprintf(stderr, "Run it as root: sudo %s\n", self.c_str());
    return 1;
  }
  // The boot unit starts nothing more once disabled; its stop stops the suite's other services.
  if (systemdUnit && fs::exists(fs::path(kSystemUnitFolder) / kUnit) &&
      !Systemctl({"disable", "--now", "--quiet", kUnit}))
    std::fprintf(stderr, "halcyra-uninstall: systemctl could not disable %s\n", kUnit);

  // The first hook removes trapsink.ini only when told not to keep the settings, and the
  // suite's database with it when no other product counts on the suite and no event manager
  // uses the database: what the suite wrote in the machine state goes then too.
  const fs::path settings = prefix / "bin" / "trapsink.ini";
  const bool hadSettings = fs::exists(settings);
  const bool eventManager = registryMade && Exists(cvd::insthooks::kManagerKey, "QWVersion");

  if (registryMade) manager.initialize(nullptr, 0, 0);
  if (viewerInstalled) viewer.initialize(nullptr, 0, 0);

  // The first hook removed the data source with the suite's last product; the copies of the
  // odbc.ini files are among the recorded files.
  const bool suiteStays = registryMade && Exists(cvd::insthooks::kSuiteKey);
  if (!suiteStays) cvd::packaging::RestoreOdbcFiles(odbc);
  cvd::packaging::RemoveInstalled(installed);

  if (registryMade) manager.unInitialize(0, 0, 0);
  if (viewerInstalled) viewer.unInitialize(0, 0, 0);

  if (suiteStays) {
    cvd::packaging::KeepSharedValues(written,
                                     {std::string("HKLM\\") + cvd::insthooks::kManagerKey,
                                      "HKLM\\SYSTEM\\CurrentControlSet\\Services\\KxReceiver"});
  }
  if (registryMade) cvd::packaging::RemoveInstalled(cvd::reg::Registry::Machine(), written);
  // Only the folder this uninstall worked on, the one its install recorded.
  std::error_code ignored;
  const bool removeState = !stateBefore.folders.empty() &&
                           stateBefore.folders.front().lexically_normal() == state && hadSettings &&
                           !fs::exists(settings) && !suiteStays && !eventManager;
  if (removeState) {
    // A folder the first install found gets back the mode and owners it had (the folder
    // itself, never a link in its place).
    auto found = cvd::packaging::ReadFolderMode(stateText);
    cvd::packaging::RemoveSuiteState(stateBefore, state);
    if (found)
      cvd::nofollow::Folder::Open(state).setOwners(found->owner, found->group, found->mode);
  }
  // Folders the second hooks and the machine state emptied.
  cvd::packaging::RemoveInstalled(installed);
  // An icon cache the install updated names the suite's icons until it is made again.
  for (const auto& theme : cvd::packaging::CachedIconThemes(installed))
    if (!RunTool("gtk-update-icon-cache", {"-f", "-q", theme.string()}))
      std::fprintf(stderr, "halcyra-uninstall: the icon cache of %s could not be made again\n",
                   theme.c_str());
  if (systemdUnit) Systemctl({"daemon-reload"});

  if (auto left = FilesBelow(prefix); !left.empty()) {
    std::printf(fs::exists(settings) ? "halcyra-uninstall: kept in %s: %s\n"
                                     : "halcyra-uninstall: left in %s, not the suite's: %s\n",
                prefix.c_str(), Joined(left).c_str());
  }
  if (fs::is_directory(state, ignored)) {
    if (removeState) {
      if (auto left = cvd::packaging::LeftSince(stateBefore, state); !left.empty())
        std::printf("halcyra-uninstall: left in %s, not the suite's: %s\n", state.c_str(),
                    Joined(left).c_str());
    } else if (auto kept = cvd::packaging::AddedSince({}, state); !kept.empty()) {
      // Not the journal of the registry store, which goes when this program closes the store.
      std::erase_if(kept, [](const std::string& name) {
        return name.starts_with(cvd::reg::Registry::kFileName) &&
               name != cvd::reg::Registry::kFileName;
      });
      std::printf("halcyra-uninstall: kept the machine state in %s: %s\n", state.c_str(),
                  Joined(kept).c_str());
    }
  }
  return 0;
}
