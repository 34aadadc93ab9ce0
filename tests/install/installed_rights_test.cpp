// Who may install and uninstall, as another account than root sees it (nobody, with its own
// group nogroup): an install that may not register the receiver service, or may not write one
// of its folders, stops before it writes anything and says who may or which setting names a
// folder of the user's own; once allowed, it completes and mends a service an earlier version
// left half made. The administrators' group given at the first install is kept by an update
// and moves everything when given again; an uninstall that cannot stop and delete the receiver
// removes nothing and says who can.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <iterator>
#include <set>

#include "receiver/core/pacing_clock.h"
#include "tests/install/installation.h"
#include "testsupport/machine_processes.h"
#include "testsupport/netns.h"
#include "testsupport/wait_for.h"

namespace cvd::install::testing {
namespace {

constexpr const char* kReceiverDefinition = "HKLM\\SYSTEM\\CurrentControlSet\\Services\\KxReceiver";

class InstallRightsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another account";
    auto other = Nobody();
    if (!other) GTEST_SKIP() << "no account nobody";
    user_ = *other;
    // The account runs the checkout's install and the build's programs.
    auto reaches =
        RunProgram("/usr/bin/setpriv",
                   {"--reuid=" + std::to_string(user_.uid), "--regid=" + std::to_string(user_.gid),
                    "--clear-groups", "/bin/sh", "-c", "test -r \"$0\" && test -x \"$1\"",
                    std::string(CVD_SOURCE_DIR) + "/scripts/install",
                    std::string(CVD_BUILD_DIR) + "/platform/kxsc/kxsc"});
    if (reaches.exitCode != 0) GTEST_SKIP() << "nobody cannot read the checkout or the build";
  }
  void TearDown() override {
    for (pid_t pid : cvd::testing::ProcessesWithEnvironment("CVD_ROOT=" + tree_.state().string()))
      kill(pid, SIGKILL);
  }

  // Every path below the scratch folder, without what the files hold.
  std::set<std::string> Paths() const {
    std::set<std::string> paths;
    for (const auto& [path, text] : Contents(tree_.root(), false)) paths.insert(path);
    return paths;
  }
  // The paths that are not in both.
  static std::vector<std::string> Changed(const std::set<std::string>& before,
                                          const std::set<std::string>& after) {
    std::vector<std::string> changed;
    std::set_symmetric_difference(before.begin(), before.end(), after.begin(), after.end(),
                                  std::back_inserter(changed));
    return changed;
  }
  // The entries below `folder` (itself included) whose group is `group`.
  static std::vector<std::string> OfGroup(const fs::path& folder, gid_t group) {
    std::vector<std::string> found;
    auto check = [&](const fs::path& path) {
      struct stat info {};
      if (lstat(path.c_str(), &info) == 0 && info.st_gid == group) found.push_back(path);
    };
    check(folder);
    for (const auto& entry : fs::recursive_directory_iterator(folder)) check(entry.path());
    return found;
  }
  static gid_t GroupId(const char* name) {
    const group* found = getgrnam(name);
    return found != nullptr ? found->gr_gid : static_cast<gid_t>(-1);
  }

  Account user_;
  // The user's own odbc.ini beside the machine's.
  Installation tree_{Installation::UserOdbc::OwnFile};
};

// A user who is no administrator installs for itself; the registration is refused, and nothing
// is written. Added to the group, the next run completes, also over the half-made service key
// that earlier versions left after such a refusal; and the user's uninstall takes it away
// again, the machine's odbc.ini (root's) untouched.
TEST_F(InstallRightsTest, RegistrationRefusedThenAllowed) {
  if (auto why = cvd::testing::EnterPrivateNetworkNamespace(); !why.empty()) GTEST_SKIP() << why;
  tree_.handTo(user_);
  RunProgram("/bin/chown", {"-R", "0:0", tree_.odbc().string()});
  auto halfMade = tree_.runAs(user_, std::string(CVD_BUILD_DIR) + "/platform/reg/reg",
                              {"add", std::string(kReceiverDefinition) + "\\Parameters", "/v",
                               "Application", "/d", (tree_.bin() / "sinkhost").string()},
                              tree_.environment());
  ASSERT_EQ(halfMade.exitCode, 0) << halfMade.err;
  const auto before = Paths();

  auto refused = tree_.installAs(user_, {});
  const std::string said = refused.out + refused.err;
  EXPECT_NE(refused.exitCode, 0) << said;
  EXPECT_NE(said.find("only root and members of group sudo may install"), std::string::npos)
      << said;
  EXPECT_EQ(Changed(before, Paths()), std::vector<std::string>{}) << said;

  // Its own group named as the administrators': as a member of it.
  auto allowed = tree_.installAs(user_, {{"CVD_ADMIN_GROUP", user_.group}});
  ASSERT_EQ(allowed.exitCode, 0) << allowed.out << allowed.err;
  EXPECT_NE(allowed.out.find("Receiver:        KxReceiver registered"), std::string::npos)
      << allowed.out;
  // Started by its user, without the variable: the group is the installation's.
  auto environment = tree_.environment();
  environment[receiver::kPacingSecondVariable] = "100";
  auto started =
      tree_.runAs(user_, (tree_.bin() / "kxsc").string(), {"start", "KxReceiver"}, environment);
  EXPECT_EQ(started.exitCode, 0) << started.out << started.err;
  const std::string receiverKey = std::string(kReceiverDefinition).substr(5);
  EXPECT_EQ(tree_.value(receiverKey, "ImagePath"), (tree_.bin() / "procwarden").string());
  EXPECT_EQ(tree_.value(receiverKey + "\\Parameters", "Application"),
            (tree_.bin() / "sinkhost").string());

  auto removed = tree_.uninstallAs(user_);
  EXPECT_EQ(removed.exitCode, 0) << removed.out << removed.err;
  EXPECT_FALSE(fs::exists(tree_.bin() / "sinkhost"));
  EXPECT_TRUE(cvd::testing::WaitUntil(
      [&] {
        return cvd::testing::ProcessesWithEnvironment("CVD_ROOT=" + tree_.state().string()).empty();
      },
      std::chrono::seconds(30)));
}

struct MissingSetting {
  const char* variable;
  const char* folder;  // what the install would write without it
};

void PrintTo(const MissingSetting& c, std::ostream* out) { *out << c.variable; }

class MissingSettingTest : public InstallRightsTest,
                           public ::testing::WithParamInterface<MissingSetting> {};

// An install for the user itself without one of the settings that name its folders: it stops
// before it writes anything, and names the setting.
TEST_P(MissingSettingTest, InstallNamesTheSettingAndWritesNothing) {
  tree_.handTo(user_);
  const auto before = Paths();
  auto refused = tree_.installAs(user_, {{"CVD_ADMIN_GROUP", user_.group}}, {GetParam().variable});
  const std::string said = refused.out + refused.err;
  EXPECT_NE(refused.exitCode, 0) << said;
  EXPECT_NE(said.find(GetParam().folder), std::string::npos) << said;
  EXPECT_NE(said.find(GetParam().variable), std::string::npos) << said;
  EXPECT_EQ(said.find("sudo"), std::string::npos) << said;
  EXPECT_EQ(Changed(before, Paths()), std::vector<std::string>{}) << said;
}

INSTANTIATE_TEST_SUITE_P(Settings, MissingSettingTest,
                         ::testing::Values(MissingSetting{"CVD_UNIT_DIR", "/etc/systemd/system"},
                                           MissingSetting{"XDG_DATA_DIRS",
                                                          "/usr/local/share/applications"},
                                           MissingSetting{"CVD_ROOT", "/var/lib/cvd"},
                                           MissingSetting{"ODBCINI", "/nonexistent/.odbc.ini"}),
                         [](const auto& info) { return std::string(info.param.variable); });

struct RootsFolder {
  const char* name;
  const char* folder;   // below the scratch folder, root's
  const char* setting;  // what the refusal names
};

void PrintTo(const RootsFolder& c, std::ostream* out) { *out << c.name; }

class RootsFolderTest : public InstallRightsTest,
                        public ::testing::WithParamInterface<RootsFolder> {};

// A folder below the top folders that the user may not write (root's, from an earlier install
// of root's): the install stops before it writes anything, naming the folder and the setting.
TEST_P(RootsFolderTest, InstallNamesTheFolderAndWritesNothing) {
  const fs::path folder = tree_.root() / GetParam().folder;
  fs::create_directories(folder);
  tree_.handTo(user_);
  RunProgram("/bin/chown", {"0:0", folder.string()});
  const auto before = Paths();
  auto refused = tree_.installAs(user_, {{"CVD_ADMIN_GROUP", user_.group}});
  const std::string said = refused.out + refused.err;
  EXPECT_NE(refused.exitCode, 0) << said;
  EXPECT_NE(said.find(folder.string() + " ("), std::string::npos) << said;
  EXPECT_NE(said.find(GetParam().setting), std::string::npos) << said;
  EXPECT_NE(said.find("nothing was written"), std::string::npos) << said;
  EXPECT_EQ(Changed(before, Paths()), std::vector<std::string>{}) << said;
}

INSTANTIATE_TEST_SUITE_P(
    Folders, RootsFolderTest,
    ::testing::Values(RootsFolder{"Libraries", "opt/halcyra/lib", "--prefix"},
                      RootsFolder{"MenuFolder", "xdg/applications/Corvida", "XDG_DATA_DIRS"},
                      RootsFolder{"IconFolder", "xdg/icons/hicolor/48x48/apps", "XDG_DATA_DIRS"}),
    [](const auto& info) { return std::string(info.param.name); });

// A member of the administrators' group installs for itself without a state folder of its own,
// in the one of root's installation, whose registry records menu, icon and desktop folders of
// root's: the install names CVD_ROOT for each, the setting that chooses another registry, and
// writes nothing, not even into the store it read.
TEST_F(InstallRightsTest, AMemberInRootsStateFolderIsToldToNameItsOwn) {
  tree_.openToEveryone();
  auto system = tree_.installAndStart({{"CVD_ADMIN_GROUP", user_.group}}, {"--no-start"});
  ASSERT_EQ(system.exitCode, 0) << system.out << system.err;
  Installation own{Installation::UserOdbc::OwnFile};
  own.handTo(user_);
  const auto before = Snapshot(tree_.root());
  auto refused = own.installAs(user_, {{"CVD_ROOT", tree_.state().string()}});
  const std::string said = refused.out + refused.err;
  EXPECT_NE(refused.exitCode, 0) << said;
  for (const fs::path& folder : {tree_.menu(), tree_.icons(), tree_.desktop()}) {
    const auto line = said.find("  " + folder.string() + " (");
    ASSERT_NE(line, std::string::npos) << folder << "\n" << said;
    EXPECT_NE(said.substr(line, said.find('\n', line) - line).find("CVD_ROOT"), std::string::npos)
        << said;
  }
  EXPECT_EQ(Differences(before, Snapshot(tree_.root())), "") << said;
}

// The group given at the first install stays the administrators' group through an update that
// does not give it: the state, the stores and the program folder stay its own and writable by
// it, and a member who never set the variable controls services. Given again, everything moves.
TEST_F(InstallRightsTest, TheAdministratorsGroupIsKeptAndMovesWhenGivenAgain) {
  tree_.openToEveryone();
  auto installed = tree_.installAndStart({{"CVD_ADMIN_GROUP", user_.group}}, {"--no-start"});
  ASSERT_EQ(installed.exitCode, 0) << installed.out << installed.err;
  auto updated = tree_.install();
  ASSERT_EQ(updated.exitCode, 0) << updated.out << updated.err;

  for (const fs::path& shared :
       {tree_.state(), tree_.bin(), tree_.state() / "registry.db", tree_.state() / "cvddbv3.db"}) {
    struct stat info {};
    ASSERT_EQ(stat(shared.c_str(), &info), 0) << shared;
    EXPECT_EQ(info.st_gid, user_.gid) << shared;
    EXPECT_TRUE(info.st_mode & S_IWGRP) << shared;
  }
  EXPECT_EQ(OfGroup(tree_.state(), GroupId("sudo")), std::vector<std::string>{});
  EXPECT_EQ(OfGroup(tree_.bin(), GroupId("sudo")), std::vector<std::string>{});
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"create", "Probe", "binPath=", "/bin/true"}, {"delete", "Probe"}}) {
    auto kxsc = tree_.runAs(user_, (tree_.bin() / "kxsc").string(), args, tree_.environment());
    EXPECT_EQ(kxsc.exitCode, 0) << args[0] << ": " << kxsc.out << kxsc.err;
  }

  auto moved = tree_.installAndStart({{"CVD_ADMIN_GROUP", "sudo"}}, {"--no-start"});
  ASSERT_EQ(moved.exitCode, 0) << moved.out << moved.err;
  EXPECT_EQ(OfGroup(tree_.state(), user_.gid), std::vector<std::string>{});
  EXPECT_EQ(OfGroup(tree_.bin(), user_.gid), std::vector<std::string>{});
  struct stat info {};
  ASSERT_EQ(stat(tree_.state().c_str(), &info), 0);
  EXPECT_EQ(info.st_gid, GroupId("sudo"));
}

// A user's uninstall that may not stop the receiver root started (the user is an administrator,
// but root's services are root's), or may not control services at all, removes nothing: the
// files stay, the receiver runs on, and it says why and who can.
TEST_F(InstallRightsTest, AnUninstallThatCannotStopTheReceiverRemovesNothing) {
  if (auto why = cvd::testing::EnterPrivateNetworkNamespace(); !why.empty()) GTEST_SKIP() << why;
  tree_.openToEveryone();
  auto installed = tree_.installAndStart({{"CVD_ADMIN_GROUP", user_.group}}, {"--no-start"});
  ASSERT_EQ(installed.exitCode, 0) << installed.out << installed.err;
  // The user's own installation, but for the state folder: the receiver's run state is root's.
  for (const fs::path& folder :
       {tree_.prefix(), tree_.data(), tree_.desktop(), tree_.unitDir(), tree_.odbc(), tree_.home()})
    RunProgram("/bin/chown", {"-R", std::to_string(user_.uid), folder.string()});
  RunProgram("/bin/chown", {std::to_string(user_.uid), tree_.root().string()});
  auto environment = tree_.environment();
  environment[receiver::kPacingSecondVariable] = "100";
  auto started = RunProgram((tree_.bin() / "kxsc").string(), {"start", "KxReceiver"}, environment);
  ASSERT_EQ(started.exitCode, 0) << started.out << started.err;
  // Running: it listens, and its start is in the event log.
  ASSERT_TRUE(cvd::testing::WaitUntil(
      [&] {
        return cvd::testing::FileText(tree_.bin() / "trapsinklog.txt")
                       .find("Listening for traps.") != std::string::npos &&
               fs::exists(tree_.state() / "eventlog" / "Application.log");
      },
      std::chrono::seconds(60)));
  // The user's odbc.ini, which unixODBC made on its first look, is the user's too.
  RunProgram("/bin/chown", {std::to_string(user_.uid), tree_.userOdbcIni().string()});
  const auto before = Paths();

  struct Refusal {
    const char* name;
    std::map<std::string, std::string> env;
    const char* why;
    const char* whoCan;
  } refusals[] = {
      {"no administrator",
       {{"CVD_ADMIN_GROUP", "sudo"}},
       "Access is denied.",
       "Only root and members of group sudo may"},
      {"started by root", {}, "Access is denied.", "started by root"},
  };
  for (const auto& refusal : refusals) {
    SCOPED_TRACE(refusal.name);
    auto removed = tree_.uninstallAs(user_, refusal.env);
    const std::string said = removed.out + removed.err;
    EXPECT_NE(removed.exitCode, 0) << said;
    EXPECT_NE(said.find("KxReceiver"), std::string::npos) << said;
    EXPECT_NE(said.find(refusal.why), std::string::npos) << said;
    EXPECT_NE(said.find(refusal.whoCan), std::string::npos) << said;
    EXPECT_NE(said.find("Nothing was removed."), std::string::npos) << said;
    EXPECT_EQ(Changed(before, Paths()), std::vector<std::string>{}) << said;
    EXPECT_NE(tree_.program("kxsc", {"query", "KxReceiver"}).out.find("RUNNING"),
              std::string::npos);
  }
}

}  // namespace
}  // namespace cvd::install::testing
