// The machine around an installation, before and after its uninstall: told not to keep the
// settings, the uninstall leaves every folder the installation touched (the prefix, the machine
// state folder, the odbc.ini files, the account's home, menu, desktop and unit folders) as the
// install found it, the odbc.ini files byte for byte, after a receiver ran and the MIB compiler
// saved a store, also when an uninstall that kept the settings and a new install came first;
// files of the user's in the state folder and in the folders the suite writes there stay, and
// are named; a state folder the install found gets its mode and group back. Told to keep the
// settings, it keeps them and the state, and says so. An uninstall, an update or a new install
// given another installation's state folder and data source refuses, and changes nothing;
// relative odbc.ini settings are recorded absolute, and such an installation uninstalls.
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <map>

#include "receiver/core/pacing_clock.h"
#include "tests/install/installation.h"
#include "testsupport/machine_processes.h"
#include "testsupport/netns.h"
#include "testsupport/wait_for.h"

namespace cvd::install::testing {
namespace {

using cvd::testing::FileText;

// An odbc.ini of the machine's own, as people write one: a comment, blanks around "=".
constexpr const char* kOwnDataSources =
    "; the accounting database\n"
    "[ODBC Data Sources]\n"
    "books = PostgreSQL Unicode\n"
    "\n"
    "[books]\n"
    "Driver   = PostgreSQL Unicode\n"
    "Database = books\n";

struct InstallCase {
  const char* name;
  Installation::UserOdbc userOdbc;
  bool userScope;
  bool ownDataSources;      // the system's odbc.ini holds data sources of the machine's own
  std::string answer;       // to "Do you want to keep configuration settings?"
  bool keptBefore = false;  // installed, uninstalled keeping the settings, then installed again
  bool userFile = false;    // the user keeps files of their own in the state folder and in the
                            // folders the suite's programs write there
  bool stateFound = false;  // the state folder is there before the first install
};

void PrintTo(const InstallCase& c, std::ostream* out) { *out << c.name; }

class InstalledMachineTest : public ::testing::TestWithParam<InstallCase> {
 protected:
  InstalledMachineTest() : tree_(GetParam().userOdbc) {}
  void SetUp() override {
    // The receiver takes the trap port of trapsink.ini (162 for root) in a network of its own.
    if (auto why = cvd::testing::EnterPrivateNetworkNamespace(); !why.empty()) GTEST_SKIP() << why;
  }
  void TearDown() override {
    for (pid_t pid : cvd::testing::ProcessesWithEnvironment("CVD_ROOT=" + tree_.state().string()))
      kill(pid, SIGKILL);
  }

  Installation tree_;
};

TEST_P(InstalledMachineTest, UninstallLeavesTheMachineAsTheInstallFoundIt) {
  const auto& param = GetParam();
  if (param.ownDataSources) std::ofstream(tree_.odbc() / "odbc.ini") << kOwnDataSources;
  if (param.stateFound) {
    fs::create_directory(tree_.state());
    fs::permissions(tree_.state(), fs::perms::owner_all | fs::perms::group_read |
                                       fs::perms::group_exec | fs::perms::others_read |
                                       fs::perms::others_exec);
  }
  struct stat stateBefore {};
  stat(tree_.state().c_str(), &stateBefore);
  const auto before = Contents(tree_.root());

  // Installed, the receiver started (its run state, its event-log entry) and a MIB store
  // saved in the program folder with its writers' lock, as the MIB compiler window leaves it.
  std::vector<std::string> scope;
  if (param.userScope) scope = {"--scope", "user"};
  auto installAndRun = [&] {
    auto installed = tree_.installAndStart({{receiver::kPacingSecondVariable, "100"}}, scope);
    ASSERT_EQ(installed.exitCode, 0) << installed.out << installed.err;
    ASSERT_TRUE(cvd::testing::WaitUntil(
        [&] { return fs::exists(tree_.state() / "eventlog" / "Application.log"); },
        std::chrono::seconds(60)));
    for (const char* store : {"mymibs.bin", "mymibs.bin.lock"})
      std::ofstream(tree_.bin() / store) << "store\n";
  };
  if (param.keptBefore) {
    installAndRun();
    auto kept = tree_.uninstall("y");
    ASSERT_EQ(kept.exitCode, 0) << kept.out << kept.err;
  }
  installAndRun();
  auto expected = before;
  const std::vector<std::string> userFiles{"eventlog/mynotes.txt", "notes.txt",
                                           "services/KxReceiver/mynotes.txt"};
  if (param.userFile) {
    for (const auto& name : userFiles) {
      std::ofstream(tree_.state() / name) << "mine\n";
      for (fs::path folder = fs::path(name).parent_path(); !folder.empty();
           folder = folder.parent_path())
        expected[(tree_.state() / folder).string() + "/"] = "";
      expected[(tree_.state() / name).string()] = "mine\n";
    }
    expected[tree_.state().string() + "/"] = "";
  }

  auto removed = tree_.uninstall(param.answer);
  ASSERT_EQ(removed.exitCode, 0) << removed.out << removed.err;
  auto after = Contents(tree_.root());

  if (param.answer == "n") {
    EXPECT_EQ(after, expected) << removed.out;
    EXPECT_EQ(removed.out.find("kept"), std::string::npos) << removed.out;
    if (param.userFile) {
      EXPECT_NE(removed.out.find(tree_.state().string() + ", not the suite's: " + userFiles[0] +
                                 " " + userFiles[1] + " " + userFiles[2]),
                std::string::npos)
          << removed.out;
    }
    // A folder it found has its mode, owner and group back.
    struct stat stateAfter {};
    if (param.stateFound && stat(tree_.state().c_str(), &stateAfter) == 0) {
      EXPECT_EQ(stateAfter.st_mode, stateBefore.st_mode);
      EXPECT_EQ(stateAfter.st_uid, stateBefore.st_uid);
      EXPECT_EQ(stateAfter.st_gid, stateBefore.st_gid);
    }
    return;
  }
  // Kept: the settings and the MIB store in the program folder, and the machine state with
  // the database, each said; the odbc.ini files are as they were, the data source gone.
  for (const char* kept : {"trapsink.ini", "mymibs.bin", "mymibs.bin.lock"})
    EXPECT_TRUE(fs::exists(tree_.bin() / kept)) << kept;
  EXPECT_TRUE(fs::exists(tree_.state() / "cvddbv3.db"));
  EXPECT_TRUE(fs::exists(tree_.state() / "registry.db"));
  EXPECT_NE(removed.out.find("kept in " + tree_.prefix().string()), std::string::npos)
      << removed.out;
  EXPECT_NE(removed.out.find("kept the machine state in " + tree_.state().string()),
            std::string::npos)
      << removed.out;
  for (const auto& [path, bytes] : before) {
    if (fs::path(path).filename() == "odbc.ini" || fs::path(path).filename() == ".odbc.ini") {
      ASSERT_TRUE(after.count(path)) << path;
      EXPECT_EQ(after.at(path), bytes) << path;
    }
  }
  EXPECT_EQ(after.count(tree_.userOdbcIni().string()), before.count(tree_.userOdbcIni().string()));
}

// Installs `tree` for the user itself (--scope user), into a folder that is there, as /opt is.
void InstallForTheUser(const Installation& tree) {
  fs::create_directories(tree.prefix().parent_path());
  auto installed = tree.install({"--scope", "user"});
  ASSERT_EQ(installed.exitCode, 0) << installed.out << installed.err;
}

// An uninstall works on its own installation: with another installation's state folder and
// data source exported (as the install tells its users to export them), it refuses, naming
// both, and neither installation changes; with its own exported, it takes its installation
// away and leaves the other as it was.
TEST(TwoInstallationsTest, AnUninstallRefusesAnotherInstallationsState) {
  Installation a(Installation::UserOdbc::OwnFile), b(Installation::UserOdbc::OwnFile);
  for (const Installation* tree : {&a, &b}) ASSERT_NO_FATAL_FAILURE(InstallForTheUser(*tree));
  const auto aBefore = Snapshot(a.root());
  const auto aContents = Contents(a.root());
  const auto bBefore = Snapshot(b.root());
  auto uninstallB = [&](const std::map<std::string, std::string>& exported) {
    auto env = b.environment();
    for (const auto& [name, value] : exported) env[name] = value;
    env["CVD_UNINSTALL_KEEP_SETTINGS"] = "no";
    return RunProgram((b.bin() / "halcyra-uninstall").string(), {}, env);
  };

  auto refused =
      uninstallB({{"CVD_ROOT", a.state().string()}, {"ODBCINI", a.userOdbcIni().string()}});
  EXPECT_EQ(refused.exitCode, 1) << refused.out << refused.err;
  EXPECT_NE(refused.err.find("CVD_ROOT is " + a.state().string() + "; this installation's is " +
                             b.state().string()),
            std::string::npos)
      << refused.err;
  EXPECT_NE(refused.err.find("ODBCINI is " + a.userOdbcIni().string() +
                             "; this installation's is " + b.userOdbcIni().string()),
            std::string::npos)
      << refused.err;
  EXPECT_EQ(Differences(aBefore, Snapshot(a.root())), "");
  EXPECT_TRUE(Contents(a.root()) == aContents);
  EXPECT_EQ(Differences(bBefore, Snapshot(b.root())), "");

  // Its own values, the same folder named another way, are its own.
  auto removed = uninstallB({{"CVD_ROOT", (b.root() / "opt" / ".." / "state" / "").string()},
                             {"ODBCINI", b.userOdbcIni().string()}});
  EXPECT_EQ(removed.exitCode, 0) << removed.out << removed.err;
  EXPECT_FALSE(fs::exists(b.state()));
  EXPECT_FALSE(fs::exists(b.bin()));
  EXPECT_EQ(Differences(aBefore, Snapshot(a.root())), "");
}

// Runs a program in a mount namespace of its own in which the machine's defaults for the
// settings these cases clear are scratch ones (/var/lib, where the state folder goes, the unit
// folder, the system odbc.ini and the account's home, where the user's goes), folders of root's
// that others may not write, as the machine's are: a run that fell back to them changes nothing
// of the machine's.
ProgramResult Sheltered(const std::string& program, const std::vector<std::string>& args,
                        const std::map<std::string, std::string>& env) {
  const passwd* account = getpwuid(geteuid());
  std::vector<std::string> command{"--mount", "--propagation", "private", "--", "/bin/sh", "-c"};
  command.insert(command.end(),
                 {"for folder in /var/lib /etc/systemd/system \"$0\"; do mount -t tmpfs -o "
                  "mode=0755 none \"$folder\" || exit 1; done && touch /var/lib/odbc.ini && "
                  "mount --bind /var/lib/odbc.ini /etc/odbc.ini && exec \"$@\"",
                  account != nullptr ? account->pw_dir : "/root", program});
  command.insert(command.end(), args.begin(), args.end());
  return RunProgram("/usr/bin/unshare", command, env);
}
// scripts/install from this build into `tree`'s prefix for the user itself, with `env` alone
// (the caller's settings cleared), run in `folder`.
ProgramResult InstallIn(const Installation& tree, const std::map<std::string, std::string>& env,
                        const fs::path& folder = "/") {
  return Sheltered("/bin/sh",
                   {"-c", "cd \"$0\" && exec \"$@\"", folder.string(),
                    std::string(CVD_SOURCE_DIR) + "/scripts/install", "--no-build", "--no-start",
                    "--build", CVD_BUILD_DIR, "--prefix", tree.prefix().string(), "--scope",
                    "user"},
                   env);
}
// scripts/install into `tree`'s prefix with the state folder and data source of `other`
// exported, as an `export` of the other's values leaves them.
ProgramResult InstallWithTheSettingsOf(const Installation& tree, const Installation& other) {
  auto env = tree.environment();
  env["CVD_ROOT"] = other.state().string();
  env["ODBCINI"] = other.userOdbcIni().string();
  return InstallIn(tree, env);
}
// The installation's uninstall program with the caller's settings cleared, told not to keep
// the settings.
ProgramResult UninstallCleared(const Installation& tree) {
  return Sheltered((tree.bin() / "halcyra-uninstall").string(), {},
                   {{"CVD_UNINSTALL_KEEP_SETTINGS", "no"}});
}
// The settings that choose an installation's menu and desktop, without those that choose its
// state folder, odbc.ini files and unit folder.
std::map<std::string, std::string> DesktopOnly(const Installation& tree) {
  return {{"XDG_DATA_DIRS", tree.data().string()},
          {"XDG_DESKTOP_DIR", tree.desktop().string()}};
}

// An install works on its own installation too. An update of B without the settings keeps the
// ones B recorded; with A's state folder and data source exported it refuses, naming both, and
// writes nothing. Neither installation's uninstall, run with the caller's settings cleared, then
// touches the other's.
TEST(TwoInstallationsTest, AnUpdateRefusesAnotherInstallationsSettings) {
  Installation a(Installation::UserOdbc::OwnFile), b(Installation::UserOdbc::OwnFile);
  for (const Installation* tree : {&a, &b}) ASSERT_NO_FATAL_FAILURE(InstallForTheUser(*tree));
  const auto aBefore = Snapshot(a.root());
  auto aUnchanged = [&](const char* after) {
    auto now = Snapshot(a.root());
    EXPECT_EQ(Differences(aBefore, now), "")
        << "A's tree after " << after << ": " << aBefore.size() << " entries before, "
        << now.size() << " after";
  };

  const std::string recorded = FileText(b.share() / "environment");
  auto updated = InstallIn(b, DesktopOnly(b));
  EXPECT_EQ(updated.exitCode, 0) << updated.out << updated.err;
  EXPECT_NE(updated.out.find("machine state in " + b.state().string()), std::string::npos)
      << updated.out;
  EXPECT_EQ(FileText(b.share() / "environment"), recorded);
  aUnchanged("B's update");

  const auto bBefore = Snapshot(b.root());
  auto refused = InstallWithTheSettingsOf(b, a);
  EXPECT_EQ(refused.exitCode, 1) << refused.out << refused.err;
  for (const auto& named :
       {"CVD_ROOT is " + a.state().string() + "; this installation's is " + b.state().string(),
        "ODBCINI is " + a.userOdbcIni().string() + "; this installation's is " +
            b.userOdbcIni().string()})
    EXPECT_NE(refused.err.find(named), std::string::npos) << refused.err;
  aUnchanged("B's update given A's settings");
  EXPECT_EQ(Differences(bBefore, Snapshot(b.root())), "");

  auto removed = UninstallCleared(b);
  EXPECT_EQ(removed.exitCode, 0) << removed.out << removed.err;
  EXPECT_FALSE(fs::exists(b.state()));
  aUnchanged("B's uninstall");
  removed = UninstallCleared(a);
  EXPECT_EQ(removed.exitCode, 0) << removed.out << removed.err;
  EXPECT_FALSE(fs::exists(a.state()));
  EXPECT_FALSE(fs::exists(a.bin()));
}

// A new install given A's state folder (and data source) refuses it, naming A's program folder,
// and writes nothing: by the registry, which names A's, or by the records of the folders A's
// install made, where the registry names the new installation's (as an install that took A's
// state folder over left it). Installed with its own, each installation uninstalls.
class NewInstallTest : public ::testing::TestWithParam<bool> {};

TEST_P(NewInstallTest, RefusesAnotherInstallationsStateFolder) {
  const bool registryNamesB = GetParam();
  Installation a(Installation::UserOdbc::OwnFile), b(Installation::UserOdbc::OwnFile);
  ASSERT_NO_FATAL_FAILURE(InstallForTheUser(a));
  fs::create_directories(b.prefix().parent_path());
  auto installPath = [&](const Installation& tree) {
    auto set = a.program("reg", {"add", "HKLM\\SOFTWARE\\Halcyra\\Marlowen\\Manager", "/v",
                                 "KxInstallPath", "/d", tree.bin().string()});
    ASSERT_EQ(set.exitCode, 0) << set.err;
  };
  if (registryNamesB) installPath(b);
  const auto aBefore = Snapshot(a.root());
  const auto bBefore = Snapshot(b.root());

  auto refused = InstallWithTheSettingsOf(b, a);
  EXPECT_EQ(refused.exitCode, 1) << refused.out << refused.err;
  EXPECT_NE(refused.err.find(a.state().string()), std::string::npos) << refused.err;
  EXPECT_NE(refused.err.find(a.prefix().string()), std::string::npos) << refused.err;
  auto aAfter = Snapshot(a.root());
  EXPECT_EQ(Differences(aBefore, aAfter), "")
      << "A's tree: " << aBefore.size() << " entries before, " << aAfter.size() << " after";
  EXPECT_EQ(Differences(bBefore, Snapshot(b.root())), "");

  // A's uninstall finds its programs where its registry says.
  if (registryNamesB) installPath(a);
  ASSERT_NO_FATAL_FAILURE(InstallForTheUser(b));
  for (const Installation* tree : {&a, &b}) {
    auto removed = UninstallCleared(*tree);
    EXPECT_EQ(removed.exitCode, 0) << removed.out << removed.err;
    EXPECT_FALSE(fs::exists(tree->state()));
    EXPECT_FALSE(fs::exists(tree->bin()));
  }
}

// An install given relative odbc.ini and unit folder settings records them absolute: its
// programs and its uninstall, run from any folder, use the files it used, and the uninstall puts
// them back.
TEST(RelativeSettingsTest, AreRecordedAbsoluteAndTheInstallationUninstalls) {
  Installation tree(Installation::UserOdbc::OwnFile);
  const auto before = Contents(tree.root());
  auto env = tree.environment();
  env["ODBCINI"] = fs::relative(tree.userOdbcIni(), tree.root()).string();
  env["ODBCSYSINI"] = fs::relative(tree.odbc(), tree.root()).string();
  env["CVD_UNIT_DIR"] = fs::relative(tree.unitDir(), tree.root()).string();
  auto installed = InstallIn(tree, env, tree.root());
  ASSERT_EQ(installed.exitCode, 0) << installed.out << installed.err;
  const std::string recorded = FileText(tree.share() / "environment");
  for (const auto& line : {"ODBCINI=" + tree.userOdbcIni().string() + "\n",
                           "ODBCSYSINI=" + tree.odbc().string() + "\n",
                           "CVD_UNIT_DIR=" + tree.unitDir().string() + "\n"})
    EXPECT_NE(recorded.find(line), std::string::npos) << recorded;

  auto removed = UninstallCleared(tree);
  EXPECT_EQ(removed.exitCode, 0) << removed.out << removed.err;
  EXPECT_TRUE(Contents(tree.root()) == before) << removed.out;
}

// A state folder whose name holds "&", which bash's pattern substitution reads as the text it
// replaces unless quoted: the boot unit and the menu entries name the folder as it is, and the
// installation uninstalls.
TEST(AmpersandSettingsTest, TheBootUnitAndTheMenuNameTheStateFolderAsItIs) {
  Installation tree;
  const auto before = Contents(tree.root());
  auto env = tree.environment();
  const fs::path state = tree.root() / "state&more";
  env["CVD_ROOT"] = state.string();
  auto installed = InstallIn(tree, env);
  ASSERT_EQ(installed.exitCode, 0) << installed.out << installed.err;
  const std::string unit = FileText(tree.unit());
  EXPECT_NE(unit.find("\"CVD_ROOT=" + state.string() + "\""), std::string::npos) << unit;
  EXPECT_EQ(unit.find("@ENVIRONMENT@"), std::string::npos) << unit;
  const std::string entry = FileText(tree.menu() / "Corvida" / "Support.desktop");
  EXPECT_NE(entry.find("\"CVD_ROOT=" + state.string() + "\""), std::string::npos) << entry;

  auto removed = UninstallCleared(tree);
  EXPECT_EQ(removed.exitCode, 0) << removed.out << removed.err;
  EXPECT_TRUE(Contents(tree.root()) == before) << removed.out;
}

INSTANTIATE_TEST_SUITE_P(StateFolder, NewInstallTest, ::testing::Bool(),
                         [](const auto& info) {
                           return std::string(info.param ? "ByItsRecords" : "ByItsRegistry");
                         });

INSTANTIATE_TEST_SUITE_P(
    Installs, InstalledMachineTest,
    ::testing::Values(
        InstallCase{"SystemScope", Installation::UserOdbc::SystemFile, false, false, "n"},
        InstallCase{"SystemScopeUserFileInHome", Installation::UserOdbc::Home, false, true, "n"},
        InstallCase{"UserScope", Installation::UserOdbc::OwnFile, true, false, "n", false, true},
        InstallCase{"KeptThenRemoved", Installation::UserOdbc::SystemFile, false, false, "n", true},
        InstallCase{"StateFolderFound", Installation::UserOdbc::SystemFile, false, false, "n",
                    false, false, true},
        InstallCase{"KeepSettings", Installation::UserOdbc::Home, false, true, "y"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace cvd::install::testing
