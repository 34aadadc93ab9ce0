#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>

#include <gtest/gtest.h>

#include "platform/registry/registry.h"
#include "testsupport/run_program.h"
#include "testsupport/temp_dir.h"
#include "testsupport/wait_for.h"

namespace {

using cvd::testing::RunProgram;

class KxscTest : public ::testing::Test {
 protected:
  cvd::testing::ProgramResult kxsc(const std::vector<std::string>& args) {
    return RunProgram(KXSC, args, {{cvd::reg::Registry::kRootVariable, root_.path().string()}});
  }
  cvd::testing::TempDir root_{cvd::testing::Reach::OtherAccounts};
};

// Every kxsc call is a short-lived process: the service it starts must outlive it, and a
// later kxsc must still reach it.
TEST_F(KxscTest, ServiceLifeThroughShortLivedCommands) {
  auto work = root_ / "work";
  std::filesystem::create_directories(work);
  std::string binPath = std::string("\"") + TEST_SERVICE + "\" run \"" + work.string() + "\"";
  auto r = kxsc({"create", "Kx Svc", "binPath=", binPath, "DisplayName=", "Test Service"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "[SC] CreateService SUCCESS\n");

  r = kxsc({"query", "Kx Svc"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("STATE              : 1  STOPPED"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("WIN32_EXIT_CODE    : 1077  (0x435)"), std::string::npos) << r.out;

  r = kxsc({"start", "Kx Svc", "one arg"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  r = kxsc({"start", "Kx Svc"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err,
            "[SC] StartService FAILED 1056:\n\nAn instance of the service is already running.\n");

  // A service still starting takes no stop (1061): wait until it reports that it runs.
  EXPECT_TRUE(cvd::testing::WaitUntil(
      [&] {
        return kxsc({"query", "Kx Svc"}).out.find("STATE              : 4  RUNNING") !=
               std::string::npos;
      },
      std::chrono::seconds(60)));
  r = kxsc({"stop", "Kx Svc"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("STATE              : 1  STOPPED"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("WIN32_EXIT_CODE    : 0  (0x0)"), std::string::npos) << r.out;
  EXPECT_TRUE(std::filesystem::exists(work / "handler-ran"));
  std::ifstream args(work / "args");
  std::string text((std::istreambuf_iterator<char>(args)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "Kx Svc\none arg\n");

  r = kxsc({"stop", "Kx Svc"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("FAILED 1062"), std::string::npos) << r.err;

  r = kxsc({"config", "Kx Svc", "start=", "disabled"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  r = kxsc({"start", "Kx Svc"});
  EXPECT_NE(r.err.find("FAILED 1058"), std::string::npos) << r.err;

  r = kxsc({"delete", "Kx Svc"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  r = kxsc({"query", "Kx Svc"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("FAILED 1060"), std::string::npos) << r.err;
}

// The machine's start starts the automatic services that do not run, each once, and goes on
// past one that cannot start; its shutdown stops whatever runs.
TEST_F(KxscTest, BootStartsAutomaticServicesAndShutdownStopsThem) {
  auto work = root_ / "work";
  std::filesystem::create_directories(work);
  std::string binPath = std::string("\"") + TEST_SERVICE + "\" run \"" + work.string() + "\"";
  ASSERT_EQ(kxsc({"create", "A Auto", "binPath=", binPath, "start=", "auto"}).exitCode, 0);
  ASSERT_EQ(kxsc({"create", "B Demand", "binPath=", binPath}).exitCode, 0);
  ASSERT_EQ(
      kxsc({"create", "C Broken", "binPath=", "/nonexistent/service", "start=", "auto"}).exitCode,
      0);
  auto state = [&](const std::string& name) {
    std::string out = kxsc({"query", name}).out;
    auto at = out.find("STATE              : ");
    if (at == std::string::npos) return std::string();
    return out.substr(at + 21, out.find('\n', at) - at - 21);
  };

  auto r = kxsc({"boot"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, "[SC] StartService A Auto SUCCESS\n");
  EXPECT_EQ(r.err.rfind("[SC] StartService C Broken FAILED 2:\n", 0), 0u) << r.err;
  EXPECT_EQ(state("A Auto"), "4  RUNNING");
  EXPECT_EQ(state("B Demand"), "1  STOPPED");

  // What already runs is left alone.
  ASSERT_EQ(kxsc({"delete", "C Broken"}).exitCode, 0);
  r = kxsc({"boot"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "");

  ASSERT_EQ(kxsc({"start", "B Demand"}).exitCode, 0);
  ASSERT_TRUE(cvd::testing::WaitUntil([&] { return state("B Demand") == "4  RUNNING"; },
                                      std::chrono::seconds(60)));
  r = kxsc({"shutdown"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "[SC] ControlService A Auto SUCCESS\n[SC] ControlService B Demand SUCCESS\n");
  EXPECT_EQ(state("A Auto"), "1  STOPPED");
  EXPECT_EQ(state("B Demand"), "1  STOPPED");
}

// An administrator who is not root may not control a service that root started (its control
// pipe is root's): kxsc says access is denied, as for every other right it lacks.
TEST_F(KxscTest, StopOfRootsServiceByAnotherAdministratorIsDenied) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to start a service as root";
  const group* admins = getgrnam("nogroup");
  if (admins == nullptr) GTEST_SKIP() << "no group nogroup";
  const gid_t gid = admins->gr_gid;
  // The state folder as the install leaves it: its administrators' group may read and write
  // the folder and the registry store.
  ASSERT_EQ(chown(root_.path().c_str(), 0, gid), 0);
  ASSERT_EQ(chmod(root_.path().c_str(), 02775), 0);
  auto work = root_ / "work";
  std::filesystem::create_directories(work);
  std::string binPath = std::string("\"") + TEST_SERVICE + "\" run \"" + work.string() + "\"";
  ASSERT_EQ(kxsc({"create", "Kx Svc", "binPath=", binPath}).exitCode, 0);
  for (const auto& entry : std::filesystem::directory_iterator(root_.path())) {
    if (entry.path().filename().string().rfind("registry.db", 0) == 0) {
      ASSERT_EQ(chmod(entry.path().c_str(), 0664), 0) << entry.path();
    }
  }
  ASSERT_EQ(kxsc({"start", "Kx Svc"}).exitCode, 0);
  ASSERT_TRUE(cvd::testing::WaitUntil(
      [&] {
        return kxsc({"query", "Kx Svc"}).out.find("STATE              : 4  RUNNING") !=
               std::string::npos;
      },
      std::chrono::seconds(60)));

  // nobody, with the administrators' group as its own.
  const std::string group = std::to_string(gid);
  auto r = RunProgram("/usr/bin/setpriv",
                      {"--reuid=65534", "--regid=" + group, "--clear-groups", KXSC, "stop", "Kx Svc"},
                      {{cvd::reg::Registry::kRootVariable, root_.path().string()},
                       {"CVD_ADMIN_GROUP", "nogroup"}});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "[SC] ControlService FAILED 5:\n\nAccess is denied.\n");
  EXPECT_NE(kxsc({"query", "Kx Svc"}).out.find("STATE              : 4  RUNNING"),
            std::string::npos);
  EXPECT_EQ(kxsc({"stop", "Kx Svc"}).exitCode, 0);
}

// The administrators besides root are the members of the group that the machine state records
// (its install wrote it), unless CVD_ADMIN_GROUP names another: "kxsc admins" names the group
// and says by its exit code whether the user running it is one of them; a member who never set
// the variable creates and deletes services.
TEST_F(KxscTest, AdminsAreTheMembersOfTheRecordedGroup) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run kxsc as another account";
  const passwd* nobody = getpwnam("nobody");
  const group* own = nobody != nullptr ? getgrgid(nobody->pw_gid) : nullptr;
  if (own == nullptr) GTEST_SKIP() << "no account nobody with a group of its own";
  const std::string group = own->gr_name;
  cvd::testing::TempDir recorded(cvd::testing::Reach::OtherAccounts);
  ASSERT_EQ(chmod(recorded.path().c_str(), 02777), 0);
  std::ofstream(recorded / "admin-group") << group << "\n";
  auto asNobody = [&](const cvd::testing::TempDir& root, std::vector<std::string> args,
                      std::map<std::string, std::string> env = {}) {
    args.insert(args.begin(),
                {"--reuid=" + std::to_string(nobody->pw_uid),
                 "--regid=" + std::to_string(nobody->pw_gid), "--clear-groups", KXSC});
    env[cvd::reg::Registry::kRootVariable] = root.path().string();
    return RunProgram("/usr/bin/setpriv", args, env);
  };
  struct Case {
    const char* name;
    const cvd::testing::TempDir& root;
    std::map<std::string, std::string> env;
    std::string group;
    int exitCode;
  } cases[] = {
      {"recorded", recorded, {}, group, 0},
      {"another named", recorded, {{"CVD_ADMIN_GROUP", "sudo"}}, "sudo", 1},
      {"none recorded", root_, {}, "sudo", 1},
  };
  ASSERT_EQ(chmod(root_.path().c_str(), 0755), 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = asNobody(c.root, {"admins"}, c.env);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
    EXPECT_EQ(r.out, c.group + "\n");
  }
  EXPECT_EQ(
      RunProgram(KXSC, {"admins"}, {{cvd::reg::Registry::kRootVariable, root_.path().string()}})
          .exitCode,
      0);

  auto created = asNobody(recorded, {"create", "Probe", "binPath=", "/bin/true"});
  EXPECT_EQ(created.exitCode, 0) << created.err;
  auto deleted = asNobody(recorded, {"delete", "Probe"});
  EXPECT_EQ(deleted.exitCode, 0) << deleted.err;
}

TEST_F(KxscTest, UsageErrors) {
  for (const auto& args : std::vector<std::vector<std::string>>{
           {},
           {"query"},
           {"boot", "X"},
           {"create", "X"},
           {"create", "X", "binPath="},
           {"create", "X", "binPath=", "/bin/true", "start=", "sometimes"},
           {"stop", "X", "wait=", "soon"},
           {"frobnicate", "X"}}) {
    auto r = kxsc(args);
    EXPECT_EQ(r.exitCode, 2) << (args.empty() ? "" : args[0]);
    EXPECT_NE(r.err.find("Usage: kxsc"), std::string::npos);
  }
}

}  // namespace
