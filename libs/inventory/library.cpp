/*
 * Builds the library's working objects on demand around one shared log and database link. Stores
 * and discoveries refer to these members, which is why the single instance has to outlive them.
 */
#include "libs/inventory/library.h"
#include "platform/text/string_printf.h"

#include <ctime>

namespace cvd::inventory {
namespace {

constexpr const char* kNoNetwork = "Failed to open the network map: %s\n";

std::time_t Now() { return std::time(nullptr); }

}  // namespace

Library& Library::Instance() {
  static Library* library = new Library();  // never destroyed: threads may still use it at exit
  return *library;
}

InventoryStore Library::store() { return InventoryStore(db_, log_, Now); }

// Opens the network map anew on each call, so a caller should keep the pointer while it needs a
// consistent view.
std::shared_ptr<const netbrowse::NetworkBrowser> Library::browser() {
  std::unique_ptr<netbrowse::NetworkBrowser> opened;
  std::string problem;
  if (netbrowse::OpenNetworkBrowser(opened, problem) != netbrowse::kSuccess) {
    log_.write(StringPrintf(kNoNetwork, problem.c_str()));
    return nullptr;
  }
  return opened;
}

std::shared_ptr<Discovery> Library::discovery() {
  std::shared_ptr<const netbrowse::NetworkBrowser> network = browser();
  if (!network) return nullptr;
  SuiteSettings suite = settings();
  // The callback holds its own copy of the settings, as it can run after this function has
  // returned. It reads the access mode when called, not now.
  return std::make_shared<Discovery>(
      std::move(network), db_, log_, Now,
      [suite](unsigned char& mode) { return suite.netAccessMode(mode); });
}

}  // namespace cvd::inventory
