// A machine of its own for each hooks test: registry, menu and desktop folders and ODBC
// files in a temporary folder, and a prompt that records the messages shown.
#pragma once

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "db/testing/db_test.h"
#include "libs/insthooks/data_source.h"
#include "platform/registry/registry.h"
#include "testsupport/run_program.h"
#include "testsupport/temp_dir.h"
#include "ui/doubles/recording_prompt.h"

namespace cvd::insthooks::testing {

using ui::testing::RecordingPrompt;

class HookMachine {
 public:
  // unixODBC keeps the first ODBCSYSINI folder it sees for the life of the process, so the
  // machines of one test program share one ODBC folder, emptied for each. Its drivers come
  // from the system's list, with their logs off.
  HookMachine() {
    std::ofstream(odbcFolder() / "odbc.ini", std::ios::trunc);
    std::ofstream(odbcFolder() / "user.ini", std::ios::trunc);
  }
  static const std::filesystem::path& odbcFolder() {
    static cvd::testing::TempDir folder;
    static bool drivers = [] {
      db::testing::PrepareOdbcFolder(folder.path());
      return true;
    }();
    (void)drivers;
    return folder.path();
  }

  const std::filesystem::path& root() const { return root_.path(); }
  std::filesystem::path path(const std::string& relative) const { return root_ / relative; }
  reg::Registry& registry() { return registry_; }

  void touch(const std::string& relative) {
    auto file = path(relative);
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << "x\n";
  }
  bool exists(const std::string& relative) const { return std::filesystem::exists(path(relative)); }

  void setText(const char* key, const char* name, const std::string& value) {
    reg::Key open;
    registry_.createKey(reg::Hive::LocalMachine, key, reg::access::kAllAccess, open);
    open.set(name, reg::Value::String(value));
  }
  void setDword(const char* key, const char* name, std::uint32_t value) {
    reg::Key open;
    registry_.createKey(reg::Hive::LocalMachine, key, reg::access::kAllAccess, open);
    open.set(name, reg::Value::Dword(value));
  }

  // The system data sources as the ODBC installer lists them.
  std::string dataSources() const {
    auto result = cvd::testing::RunProgram(
        "/usr/bin/odbcinst", {"-q", "-s"},
        {{"ODBCSYSINI", odbcFolder().string()}, {"ODBCINI", (odbcFolder() / "user.ini").string()}});
    return result.out;
  }

 private:
  cvd::testing::TempDir root_;
  cvd::testing::ScopedEnv state_{reg::Registry::kRootVariable, (root_ / "state").string()};
  cvd::testing::ScopedEnv data_{"XDG_DATA_DIRS", (root_ / "share").string() + ":/usr/share"};
  cvd::testing::ScopedEnv desktop_{"XDG_DESKTOP_DIR", (root_ / "desktop").string()};
  cvd::testing::ScopedEnv sysIni_{"ODBCSYSINI", odbcFolder().string()};
  cvd::testing::ScopedEnv userIni_{"ODBCINI", (odbcFolder() / "user.ini").string()};
  reg::Registry registry_ = reg::Registry::Open(root_ / "state");
};

}  // namespace cvd::insthooks::testing
