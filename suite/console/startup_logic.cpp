/*
 * Brings the console from its registry settings to an open database and a list of installed
 * sibling programs. run() takes the steps in a fixed order and ends at the first failure it
 * detects, which fail() shows after taking the splash down. The splash flag is shared by run(),
 * fail() and closeSplash(), so failure and success use the same cleanup.
 */
#include "suite/console/startup_logic.h"

#include <system_error>

#include "platform/registry/registry_values.h"
#include "suite/console/console_names.h"
#include "suite/console/launch_logic.h"

namespace cvd::suite {

namespace fs = std::filesystem;
namespace {

// The directory a product's value names, or nothing when the value is missing or empty.
std::optional<fs::path> ProductDir(const reg::Registry& registry, const char* key,
                                   const char* value) {
  std::string text;
  // A missing value and an empty one count the same, so no program path is built from an empty
  // directory.
  if (!reg::RegReadValue(registry, reg::Hive::LocalMachine, key, value, text) || text.empty())
    return std::nullopt;
  return fs::path(text);
}

}  // namespace

SiblingProducts DetectSiblingProducts(const reg::Registry& registry, const fs::path& localRootDir) {
  SiblingProducts products;
  auto explorer = ProductDir(registry, "SOFTWARE\\Halcyra\\cvdExplorer", "LocalRootDir");
  std::error_code error;
  // A directory from the registry wins and is not checked on disk; only the fallback needs the
  // program file to be there. With the error_code overload a failed lookup counts as absent
  // instead of throwing.
  if (!explorer && fs::exists(localRootDir / kExplorerProgram, error)) explorer = localRootDir;
  if (explorer) products.explorer = {(*explorer / kExplorerProgram).string()};
  // Both programs come from one directory: /opt/t gives /opt/t/YqWindows and
  // /opt/t/AgentInstaller, each as a vector of one argument.
  if (auto dir = ProductDir(registry, "SOFTWARE\\Halcyra\\YQWindows", "LocalRootDir")) {
    products.tidemark = {(*dir / "YqWindows").string()};
    products.tidemarkClients = {(*dir / "AgentInstaller").string()};
  }
  if (auto dir = ProductDir(registry, "SOFTWARE\\Halcyra\\Marlowen\\Manager", "INSTALLPATH")) {
    products.marlowen = {(*dir / "QWConsole").string()};
    products.marlowenClients = {(*dir / "RemoteInstaller" / "AgentInstaller").string()};
  }
  if (auto dir = ProductDir(registry, "SOFTWARE\\Halcyra\\Belvanto", "InstallPath"))
    products.belvanto = {(*dir / "Belvanto").string()};
  return products;
}

StartupLogic::StartupLogic(reg::Registry registry, CvdUtil& util, ui::Prompt& prompt,
                           SetWorkingDirectory setWorkingDirectory, OpenDatabase openDatabase,
                           SplashHooks splash)
    : registry_(std::move(registry)),
      util_(util),
      prompt_(prompt),
      setWorkingDirectory_(std::move(setWorkingDirectory)),
      openDatabase_(std::move(openDatabase)),
      splash_(std::move(splash)) {}

void StartupLogic::closeSplash() {
  // Failures that come before the splash is shown also pass through here; the flag keeps the close
  // hook from running then, or a second time.
  if (splashShown_ && splash_.close) splash_.close();
  splashShown_ = false;
}

void StartupLogic::fail(const std::string& text) {
  // The splash stays on top of every window; the message must not hide behind it.
  closeSplash();
  prompt_.show({kProgramTitle, text, ui::Icon::Critical});
}

std::optional<ConsoleSetup> StartupLogic::run() {
  ConsoleSetup setup;
  std::string text;
  if (!reg::RegReadValue(registry_, reg::Hive::LocalMachine, kSuiteKey, "LocalRootDir", text) ||
      text.empty()) {
    fail("Your installation is incomplete.");
    return std::nullopt;
  }
  setup.localRootDir = text;
  if (!setWorkingDirectory_(setup.localRootDir)) {
    fail("Could not set the working directory. Aborting...");
    return std::nullopt;
  }
  // This read reuses text, so localRootDir had to be copied out of it first; that folder also
  // stands in when DBPath is missing or empty.
  setup.dbPath = reg::RegReadValue(registry_, reg::Hive::LocalMachine, kSuiteKey, "DBPath", text) &&
                         !text.empty()
                     ? fs::path(text)
                     : setup.localRootDir;
  if (splash_.show) splash_.show();
  splashShown_ = true;
  try {
    // Its result does not matter: the library sets its environment up again when needed.
    util_.initDbConnection();
  } catch (const BindingError& error) {
    fail(error.what());
    return std::nullopt;
  }
  try {
    // The connection is owned by setup and passes to the caller with it.
    setup.connection = openDatabase_();
  } catch (const db::DbError& error) {
    fail(error.what());
    return std::nullopt;
  }
  setup.products = DetectSiblingProducts(registry_, setup.localRootDir);
  closeSplash();
  return setup;
}

}  // namespace cvd::suite
