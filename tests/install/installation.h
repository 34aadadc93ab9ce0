// A scratch installation of the suite: scripts/install run from this build into a prefix of
// the test's own, with a machine state folder, odbc.ini files, menu, desktop and boot unit
// folders of its own, so that nothing of the machine's own installation is touched.
#pragma once

#include <pwd.h>
#include <unistd.h>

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
  // Where the user's odbc.ini lies: the system's own file in the installation's ODBC folder
  // (ODBCINI names it), a file of its own there that is not made yet, or where unixODBC looks
  // without ODBCINI: the account's home folder, which a scratch folder covers for every program
  // this installation runs (each in a mount namespace of its own).
  enum class UserOdbc { SystemFile, OwnFile, Home };

  explicit Installation(UserOdbc userOdbc = UserOdbc::SystemFile) : userOdbc_(userOdbc) {
    for (const auto& folder : {odbc(), data(), desktop(), unitDir(), home()})
      fs::create_directories(folder);
    db::testing::PrepareOdbcFolder(odbc());
  }

  // The scratch folder that holds all of it.
  fs::path root() const { return dir_.path(); }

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
  fs::path home() const { return dir_ / "home"; }
  fs::path userOdbcIni() const {
    switch (userOdbc_) {
      case UserOdbc::OwnFile:
        return dir_ / "user.odbc.ini";
      case UserOdbc::Home:
        return home() / ".odbc.ini";
      default:
        return odbc() / "odbc.ini";
    }
  }

  // The environment every program of this installation runs with.
  std::map<std::string, std::string> environment() const {
    std::map<std::string, std::string> env{{"CVD_ROOT", state().string()},
                                           {"ODBCSYSINI", odbc().string()},
                                           {"XDG_DATA_DIRS", data().string()},
                                           {"XDG_DESKTOP_DIR", desktop().string()},
                                           {"CVD_UNIT_DIR", unitDir().string()}};
    if (userOdbc_ != UserOdbc::Home) env["ODBCINI"] = userOdbcIni().string();
    return env;
  }

  // Runs a program as this installation's programs run: with the scratch home folder over the
  // account's own where the user's odbc.ini lies there.
  ProgramResult run(const std::string& program, const std::vector<std::string>& args,
                    const std::map<std::string, std::string>& env) const {
    if (userOdbc_ != UserOdbc::Home) return RunProgram(program, args, env);
    const passwd* account = getpwuid(geteuid());
    std::vector<std::string> command{"--mount",
                                     "--propagation",
                                     "private",
                                     "--",
                                     "/bin/sh",
                                     "-c",
                                     "mount --bind \"$0\" \"$1\" && shift && exec \"$@\"",
                                     home().string(),
                                     account != nullptr ? account->pw_dir : "/root",
                                     program};
    command.insert(command.end(), args.begin(), args.end());
    return RunProgram("/usr/bin/unshare", command, env);
  }

  // scripts/install from this build, neither building nor starting the services.
  ProgramResult install(const std::vector<std::string>& more = {}) const {
    std::vector<std::string> args{"--no-start"};
    args.insert(args.end(), more.begin(), more.end());
    return installFromBuild(args, environment());
  }
  // scripts/install from this build, starting the services (without systemd: by kxsc boot)
  // with these variables besides the installation's, which the services inherit.
  ProgramResult installAndStart(const std::map<std::string, std::string>& more,
                                const std::vector<std::string>& args = {}) const {
    auto env = environment();
    env.insert(more.begin(), more.end());
    return installFromBuild(args, env);
  }
  // scripts/install --uninstall. With an answer the uninstall runs on a terminal, where its
  // question is asked and answered so; without one it has no terminal, which keeps the
  // settings.
  ProgramResult uninstall(const std::string& answer = {}) const {
    std::vector<std::string> command{Script(), "--uninstall", "--prefix", prefix().string()};
    if (answer.empty()) return run(Script(), {command.begin() + 1, command.end()}, environment());
    std::string line;
    for (const auto& word : command) line += "'" + word + "' ";
    return run("/bin/sh",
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
    return run(Script(), args, env);
  }
  static std::string Script() { return std::string(CVD_SOURCE_DIR) + "/scripts/install"; }
  UserOdbc userOdbc_;
  cvd::testing::TempDir dir_;
};

}  // namespace cvd::install::testing
