// A scratch installation of the suite: scripts/install run from this build into a prefix of
// the test's own, with a machine state folder, odbc.ini files, menu, desktop and boot unit
// folders of its own, so that nothing of the machine's own installation is touched.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "db/testing/db_test.h"
#include "platform/registry/registry.h"
#include "testsupport/run_program.h"
#include "testsupport/temp_dir.h"

namespace cvd::install::testing {

namespace fs = std::filesystem;
using cvd::testing::ProgramResult;
using cvd::testing::RunProgram;

class Installation {
 public:
  Installation() {
    for (const auto& folder : {odbc(), data(), desktop(), unitDir()})
      fs::create_directories(folder);
    db::testing::PrepareOdbcFolder(odbc());
  }

  // Where the suite goes, and where the set-up puts what it makes outside of it.
  fs::path prefix() const { return dir_ / "opt" / "halcyra"; }
  fs::path bin() const { return prefix() / "bin"; }
  fs::path lib() const { return prefix() / "lib"; }
  fs::path share() const { return prefix() / "share" / "halcyra"; }
  fs::path state() const { return dir_ / "state"; }
  fs::path odbc() const { return dir_ / "odbc"; }
  fs::path data() const { return dir_ / "xdg"; }
  fs::path menu() const { return data() / "applications"; }
  fs::path icons() const { return data() / "icons" / "hicolor"; }
  fs::path desktop() const { return dir_ / "Desktop"; }
  fs::path unitDir() const { return dir_ / "systemd"; }
  fs::path unit() const { return unitDir() / "halcyra.service"; }

  // The environment every program of this installation runs with.
  std::map<std::string, std::string> environment() const {
    return {{"CVD_ROOT", state().string()},
            {"ODBCSYSINI", odbc().string()},
            {"ODBCINI", (odbc() / "odbc.ini").string()},
            {"XDG_DATA_DIRS", data().string()},
            {"XDG_DESKTOP_DIR", desktop().string()},
            {"CVD_UNIT_DIR", unitDir().string()}};
  }

  // scripts/install from this build, neither building nor starting the services.
  ProgramResult install(const std::vector<std::string>& more = {}) const {
    std::vector<std::string> args{"--no-start"};
    args.insert(args.end(), more.begin(), more.end());
    return installFromBuild(args, environment());
  }
  // scripts/install from this build, starting the services (without systemd: by kxsc boot)
  // with these variables besides the installation's, which the services inherit.
  ProgramResult installAndStart(const std::map<std::string, std::string>& more) const {
    auto env = environment();
    env.insert(more.begin(), more.end());
    return installFromBuild({}, env);
  }
  // scripts/install --uninstall. With an answer the uninstall runs on a terminal, where its
  // question is asked and answered so; without one it has no terminal, which keeps the
  // settings.
  ProgramResult uninstall(const std::string& answer = {}) const {
    std::vector<std::string> command{Script(), "--uninstall", "--prefix", prefix().string()};
    if (answer.empty())
      return RunProgram(Script(), {command.begin() + 1, command.end()}, environment());
    std::string line;
    for (const auto& word : command) line += "'" + word + "' ";
    return RunProgram("/bin/sh",
                      {"-c", "printf '" + answer + "\\n' | script -qec \"" + line + "\" /dev/null"},
                      environment());
  }

  reg::Registry registry() const { return reg::Registry::Open(state()); }

  // One value of HKLM as text (DWORDs in decimal); empty when missing.
  std::string value(const std::string& key, const std::string& name) const {
    reg::Key open;
    reg::Value data;
    auto store = registry();
    if (store.openKey(reg::Hive::LocalMachine, key, reg::access::kRead, open) != 0 ||
        open.query(name, data) != 0)
      return {};
    if (auto dword = data.dword()) return std::to_string(*dword);
    return data.text().value_or("");
  }

 private:
  ProgramResult installFromBuild(const std::vector<std::string>& more,
                                 const std::map<std::string, std::string>& env) const {
    std::vector<std::string> args{"--no-build", "--build", CVD_BUILD_DIR, "--prefix",
                                  prefix().string()};
    args.insert(args.end(), more.begin(), more.end());
    return RunProgram(Script(), args, env);
  }
  static std::string Script() { return std::string(CVD_SOURCE_DIR) + "/scripts/install"; }
  cvd::testing::TempDir dir_;
};

}  // namespace cvd::install::testing
