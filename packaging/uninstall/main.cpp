// halcyra-uninstall: the uninstall program of an installation (scripts/install --uninstall
// runs it). It calls the trap manager's uninstall hooks of libKxsIns.so, and the trap viewer's
// of libKxvIns.so when a viewer is registered, around the removal of the installed files, as
// the uninstall program of the product did: the first hook asks whether to keep the
// configuration settings, stops and deletes KxReceiver and removes what the product made
// besides its files (work files, the suite's keys, data source and shortcuts); then every
// file the installation recorded goes, then the second hook removes what is left of the
// shortcuts and keys; last, what the set-up wrote to the registry besides the products' keys
// (the values and keys it recorded as made by it). It works on the installation it belongs
// to: the folder above its bin.
#include <dlfcn.h>

#include <cstdio>
#include <filesystem>

#include "libs/insthooks/install_paths.h"
#include "libs/kxsins/kxsins_api.h"
#include "packaging/uninstall/installed_files.h"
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
  cvd::reg::Key viewerKey;
  bool viewerInstalled = cvd::reg::Registry::Machine().openKey(
                             cvd::reg::Hive::LocalMachine, cvd::insthooks::kViewerKey,
                             cvd::reg::access::kQueryValue, viewerKey) == 0;
  viewerKey.close();
  if (viewerInstalled && !viewer.bind(prefix / "lib" / "libKxvIns.so")) {
    std::fprintf(stderr, "halcyra-uninstall: %s\n", dlerror());
    return 1;
  }

  manager.initialize(nullptr, 0, 0);
  if (viewerInstalled) viewer.initialize(nullptr, 0, 0);

  cvd::packaging::InstalledFiles installed;
  const fs::path records = prefix / "share" / "halcyra";
  cvd::packaging::ReadRecord(records / "install-manifest.txt", installed);
  cvd::packaging::ReadRecord(records / "setup-manifest.txt", installed);
  cvd::packaging::InstalledRegistry written;
  cvd::packaging::ReadRegistryRecord(records / "setup-registry.txt", written);
  cvd::packaging::RemoveInstalled(installed, prefix);

  manager.unInitialize(0, 0, 0);
  if (viewerInstalled) viewer.unInitialize(0, 0, 0);
  // Folders the second hooks emptied.
  cvd::packaging::RemoveInstalled(installed, prefix);
  cvd::packaging::RemoveInstalled(cvd::reg::Registry::Machine(), written);
  return 0;
}
