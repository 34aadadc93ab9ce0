// halcyra-uninstall: the uninstall program of an installation (scripts/install --uninstall
// runs it). It calls the trap manager's uninstall hooks of libKxsIns.so, and the trap viewer's
// of libKxvIns.so when a viewer is registered, around the removal of the installed files, as
// the uninstall program of the product did: the first hook asks whether to keep the
// configuration settings, stops and deletes KxReceiver and removes what the product made
// besides its files (work files, the suite's keys, data source and shortcuts); then every
// file the installation recorded goes, then the second hook removes what is left of the
// shortcuts and keys. Last, what the set-up changed besides: the values and keys it recorded
// as made by it in the registry (while another product keeps the suite, only those of the trap
// manager's own keys), the odbc.ini files as they were, and, when the settings and the
// database went, what the machine state folder gained since the set-up found it. It works on
// the installation it belongs to: the folder above its bin.
#include <dlfcn.h>

#include <cstdio>
#include <filesystem>

#include "libs/insthooks/install_paths.h"
#include "libs/kxsins/kxsins_api.h"
#include "packaging/uninstall/installed_files.h"
#include "packaging/uninstall/installed_odbc.h"
#include "packaging/uninstall/installed_registry.h"
#include "platform/process/program_path.h"
#include "platform/registry/registry.h"

namespace {

namespace fs = std::filesystem;

using Initialize = std::int32_t(void*, std::int32_t, std::int32_t);
using UnInitialize = std::int32_t(std::int32_t, std::int32_t, std::int32_t);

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

}  // namespace

int main(int argc, char**) {
  if (argc != 1) {
    std::fprintf(stderr, "Usage: halcyra-uninstall\n");
    return 2;
  }
  auto self = cvd::process::OwnProgram();
  if (!self) {
    std::fprintf(stderr, "halcyra-uninstall: cannot find its own installation\n");
    return 1;
  }
  const fs::path prefix = self->parent_path().parent_path();
  Hooks manager, viewer;
  if (!manager.bind(prefix / "lib" / "libKxsIns.so")) {
    std::fprintf(stderr, "halcyra-uninstall: %s\n", dlerror());
    return 1;
  }
  bool viewerInstalled = Exists(cvd::insthooks::kViewerKey);
  if (viewerInstalled && !viewer.bind(prefix / "lib" / "libKxvIns.so")) {
    std::fprintf(stderr, "halcyra-uninstall: %s\n", dlerror());
    return 1;
  }
  // The first hook removes trapsink.ini only when told not to keep the settings, and the
  // suite's database with it when no other product counts on the suite and no event manager
  // uses the database: the machine state the suite gained since its set-up goes then too.
  const fs::path settings = prefix / "bin" / "trapsink.ini";
  const bool hadSettings = fs::exists(settings);
  const bool eventManager = Exists(cvd::insthooks::kManagerKey, "QWVersion");

  manager.initialize(nullptr, 0, 0);
  if (viewerInstalled) viewer.initialize(nullptr, 0, 0);

  cvd::packaging::InstalledFiles installed;
  const fs::path records = prefix / "share" / "halcyra";
  cvd::packaging::ReadRecord(records / "install-manifest.txt", installed);
  cvd::packaging::ReadRecord(records / "setup-manifest.txt", installed);
  cvd::packaging::InstalledRegistry written;
  cvd::packaging::ReadRegistryRecord(records / "setup-registry.txt", written);
  cvd::packaging::InstalledOdbc odbc;
  cvd::packaging::ReadOdbcRecord(records / "setup-odbc.txt", odbc);
  // The machine state folder as the set-up found it: the folder (the first folder of the
  // record) and its entries.
  cvd::packaging::InstalledFiles stateBefore;
  cvd::packaging::ReadRecord(records / "setup-state.txt", stateBefore);
  // The first hook removed the data source with the suite's last product; the copies of the
  // odbc.ini files are among the recorded files.
  const bool suiteStays = Exists(cvd::insthooks::kSuiteKey);
  if (!suiteStays) cvd::packaging::RestoreOdbcFiles(odbc);
  cvd::packaging::RemoveInstalled(installed, prefix);

  manager.unInitialize(0, 0, 0);
  if (viewerInstalled) viewer.unInitialize(0, 0, 0);

  if (suiteStays) {
    cvd::packaging::KeepSharedValues(written,
                                     {std::string("HKLM\\") + cvd::insthooks::kManagerKey,
                                      "HKLM\\SYSTEM\\CurrentControlSet\\Services\\KxReceiver"});
  }
  cvd::packaging::RemoveInstalled(cvd::reg::Registry::Machine(), written);
  // Only the folder this uninstall worked on, the one its install recorded.
  const fs::path state = cvd::reg::Registry::DefaultRoot().lexically_normal();
  if (!stateBefore.folders.empty() && stateBefore.folders.front().lexically_normal() == state &&
      hadSettings && !fs::exists(settings) && !suiteStays && !eventManager)
    cvd::packaging::RemoveAddedSince(stateBefore, state);
  // Folders the second hooks and the machine state emptied.
  cvd::packaging::RemoveInstalled(installed, prefix);
  return 0;
}
