// scripts/run-main in a clone a user owns: root's run builds as the owner, so nothing of the
// checkout but root's installation in .cvd becomes root's; the owner's run-main says so and what
// to do, and once that is done the owner's own run works. One who may not register the receiver
// service is refused before the build, with what to do. The clone is this checkout with its
// build, seen through an overlay in a mount namespace of the case's own and given there to a
// throw-away account: the build is reused and the checkout stays as it is.
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>

#include <fstream>
#include <memory>
#include <regex>
#include <set>
#include <sstream>

#include "tests/install/installation.h"
#include "testsupport/background_program.h"
#include "testsupport/machine_processes.h"
#include "testsupport/netns.h"

namespace cvd::install::testing {
namespace {

// Mounts the clone over the checkout ($0) with its changes in the scratch folder $1, gives it to
// the account $2, then runs the case's steps ($3) there. `owners` lists the entries of the
// clone that are not the owner's, with their owner; `as_owner` runs a command as the owner, as
// root's run-main does (scripts/as-owner).
constexpr const char* kInTheClone = R"(
set -u
src=$0 scratch=$1 owner=$2
mkdir "$scratch/upper" "$scratch/work" "$scratch/out"
mount -t overlay overlay \
  -o "lowerdir=$src,upperdir=$scratch/upper,workdir=$scratch/work,metacopy=on" "$src" || exit 90
rm -rf "$src/.cvd"
chown -R "$owner:" "$src" || exit 91
cd "$src"
out=$scratch/out
# Only what went through the clone (its upper layer): tests that run meanwhile may write into
# the checkout's own build, which shows below.
owners() {
  find . ! -user "$owner" -printf '%u %P\n' | while read -r who path; do
    [ ! -e "$scratch/upper/$path" ] && [ ! -L "$scratch/upper/$path" ] || echo "$who $path"
  done | sort
}
as_owner() { "$src/scripts/as-owner" "$@"; }
step() { # name command...
  local name=$1
  shift
  "$@" >"$out/$name.out" 2>&1
  echo $? >"$out/$name.rc"
}
eval "$3"
exit 0
)";

// The commands a closing text shows, each as it is to be pasted: what follows a label ("Stop
// it:         CVD_ROOT=... stop KxReceiver"), and the indented lines, from the last line that
// begins with `start` to the next empty one. The labels in `texts` show no command.
std::vector<std::string> PrintedCommands(const std::string& output, const std::string& start,
                                         const std::set<std::string>& texts = {}) {
  static const std::regex kCommand(R"(^(?:([A-Z][a-z, ]*): +| +)(\S.*)$)");
  std::vector<std::string> commands;
  const std::size_t text = output.rfind("\n" + start);
  if (text == std::string::npos) return commands;
  std::istringstream lines(output.substr(text + 1));
  std::smatch match;
  std::string label;
  for (std::string line; std::getline(lines, line) && !line.empty();) {
    if (!std::regex_match(line, match, kCommand)) continue;
    if (match[1].matched) label = match[1].str();
    if (!texts.count(label)) commands.push_back(match[2].str());
  }
  return commands;
}

// The throw-away account of the run of a case by process `pid` is kOwner and the pid; its home
// is in the case's folder.
constexpr char kOwner[] = "cvdrm";
std::string OwnerOf(pid_t pid) { return kOwner + std::to_string(pid); }

// Takes account `owner` away, with what its build kept outside its home.
void RemoveOwner(const std::string& owner) {
  // The Java compiler of the owner's build keeps its performance data in /tmp (whatever TMPDIR
  // says), under the account's name: gone with the account.
  std::error_code ignored;
  fs::remove_all(fs::path("/tmp") / ("hsperfdata_" + owner), ignored);
  RunProgram("/usr/sbin/userdel", {owner});
  RunProgram("/usr/sbin/groupdel", {owner});
}

// The accounts of the runs that were killed (the watch ends what a killed run started, but
// cannot take its account back): those named as OwnerOf names them whose process is gone,
// each with the case's folder that holds its home. Another run's that still runs stay.
void RemoveOwnersOfKilledRuns() {
  std::set<std::string> owners;
  for (const char* file : {"/etc/passwd", "/etc/group"}) {
    std::ifstream entries(file);
    for (std::string line; std::getline(entries, line);) {
      const std::string name = line.substr(0, line.find(':'));
      if (!name.starts_with(kOwner)) continue;
      const std::string pid = name.substr(sizeof kOwner - 1);
      if (!pid.empty() && pid.find_first_not_of("0123456789") == std::string::npos &&
          !fs::exists("/proc/" + pid))
        owners.insert(name);
    }
  }
  for (const std::string& owner : owners) {
    const passwd* account = getpwnam(owner.c_str());
    const fs::path home = account != nullptr ? account->pw_dir : "";
    RemoveOwner(owner);
    const fs::path folder = home.parent_path();
    std::error_code ignored;
    if (home.filename() == "home" && folder.filename().string().starts_with("cvd-test-"))
      fs::remove_all(folder, ignored);
  }
}

class RunMainTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another account";
    if (fs::path(CVD_BUILD_DIR) != fs::path(CVD_SOURCE_DIR) / "build")
      GTEST_SKIP() << "run-main builds in the checkout's build folder, not this one";
    if (auto failure = cvd::testing::EnterPrivateNetworkNamespace(); !failure.empty())
      GTEST_SKIP() << failure;
    fs::permissions(dir_.path(), fs::perms::others_read | fs::perms::others_exec,
                    fs::perm_options::add);
    RemoveOwnersOfKilledRuns();
    owner_ = OwnerOf(getpid());
    auto made = RunProgram("/usr/sbin/useradd", {"--user-group", "--create-home", "--home-dir",
                                                 (dir_ / "home").string(), owner_});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    made_ = true;
  }
  void TearDown() override {
    // The receiver root's run started, in this case's network namespace alone.
    std::string network = fs::read_symlink("/proc/self/ns/net").string();
    for (pid_t pid : cvd::testing::ProcessesWithEnvironment(
             "CVD_ROOT=" + (fs::path(CVD_SOURCE_DIR) / ".cvd").string())) {
      std::error_code error;
      auto theirs = fs::read_symlink("/proc/" + std::to_string(pid) + "/ns/net", error);
      if (!error && theirs.string() == network) kill(pid, SIGKILL);
    }
    if (made_) RemoveOwner(owner_);
  }

  // Runs the steps in the clone; each step's output and exit code are then read by `output`
  // and `exitCode`. Root's temporary folder is root's alone (0700, as pam_tmpdir makes
  // /tmp/user/0), whatever the caller's is: what runs as the owner cannot use it.
  void inTheClone(const std::string& steps) {
    const fs::path tmp = dir_ / "root's tmp";
    fs::create_directory(tmp);
    fs::permissions(tmp, fs::perms::owner_all);
    auto run = RunProgram("/usr/bin/unshare",
                          {"--mount", "--propagation", "private", "--", "/bin/bash", "-c",
                           kInTheClone, CVD_SOURCE_DIR, (dir_ / "clone").string(), owner_, steps},
                          {{"TMPDIR", tmp.string()}});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  }
  std::string output(const std::string& step) const {
    return cvd::testing::FileText(dir_ / "clone" / "out" / (step + ".out"));
  }
  int exitCode(const std::string& step) const {
    std::string text = cvd::testing::FileText(dir_ / "clone" / "out" / (step + ".rc"));
    return text.empty() ? -1 : std::stoi(text);
  }
  // The entries of the clone whose owner is not the account, as `owners` listed them, below
  // `under` or everywhere else.
  std::vector<std::string> notTheOwners(const std::string& list, bool inside,
                                        const std::string& under = ".cvd") const {
    std::vector<std::string> found;
    std::istringstream lines(output(list));
    for (std::string line; std::getline(lines, line);) {
      std::string path = line.substr(line.find(' ') + 1);
      bool below = path == under || path.rfind(under + "/", 0) == 0;
      if (below == inside) found.push_back(line);
    }
    return found;
  }

  cvd::testing::TempDir dir_{cvd::testing::Reach::OtherAccounts};  // the account runs in it
  std::string owner_;
  bool made_ = false;
};

TEST_F(RunMainTest, RootsRunInAUsersCloneLeavesTheCheckoutToItsOwner) {
  fs::create_directories(dir_ / "clone");
  inTheClone(R"(
    owners >"$out/before.out"
    step root ./scripts/run-main
    owners >"$out/after.out"
    step owner-refused as_owner env CVD_ADMIN_GROUP="$owner" ./scripts/run-main
    # What the refusal says to do: root takes its installation away, not keeping the settings.
    printf 'n\n' | CVD_ROOT=$src/.cvd script -qec .cvd/halcyra/bin/halcyra-uninstall /dev/null \
      >"$out/uninstall.out" 2>&1
    ls -d .cvd >"$out/left.out" 2>&1
    step owner as_owner env CVD_ADMIN_GROUP="$owner" ./scripts/run-main
    owners >"$out/end.out"
    CVD_ROOT=$src/.cvd as_owner .cvd/halcyra/bin/kxsc stop KxReceiver >/dev/null 2>&1
  )");
  EXPECT_EQ(output("before"), "");
  ASSERT_EQ(exitCode("root"), 0) << output("root");
  // Each command it shows pastes into bash as printed, and so does each of the summary that
  // the install before it printed.
  std::vector<std::string> commands = PrintedCommands(output("root"), "KxReceiver runs ");
  EXPECT_GE(commands.size(), 8u) << output("root");
  const std::vector<std::string> summary =
      PrintedCommands(output("root"), "Installed in ", {"Programs", "Receiver", "At boot"});
  EXPECT_GE(summary.size(), 3u) << output("root");
  commands.insert(commands.end(), summary.begin(), summary.end());
  for (const std::string& command : commands) {
    auto parsed = RunProgram("/bin/bash", {"-n", "-c", command});
    EXPECT_EQ(parsed.exitCode, 0) << command << "\n" << parsed.err;
  }
  // Root's own: its installation, whose receiver root started; the rest stays the owner's.
  EXPECT_EQ(notTheOwners("after", false), std::vector<std::string>{});
  EXPECT_FALSE(notTheOwners("after", true).empty());
  // The owner's run-main says whose installation .cvd holds and what to do; done, the owner's
  // own run builds, installs and stores the trap it sends.
  EXPECT_EQ(exitCode("owner-refused"), 1);
  EXPECT_NE(output("owner-refused").find(".cvd holds the installation that root's run-main made"),
            std::string::npos)
      << output("owner-refused");
  EXPECT_NE(output("owner-refused").find("sudo ./scripts/run-main"), std::string::npos);
  EXPECT_NE(output("left").find("No such file"), std::string::npos) << output("uninstall");
  EXPECT_EQ(exitCode("owner"), 0) << output("owner");
  EXPECT_NE(output("owner").find("|vb1=run-main|"), std::string::npos) << output("owner");
  EXPECT_EQ(output("end"), "");
}

// Root's uninstall that kept the settings leaves .cvd root's, without the uninstall program:
// the owner's run-main says what to remove instead, and once root did, .cvd is gone.
TEST_F(RunMainTest, WhatRootsUninstallKeptTheOwnerIsToldToHaveRemoved) {
  fs::create_directories(dir_ / "clone");
  inTheClone(R"(
    step root ./scripts/run-main
    # Without a terminal, the uninstall keeps the settings.
    CVD_ROOT=$src/.cvd .cvd/halcyra/bin/halcyra-uninstall </dev/null >"$out/uninstall.out" 2>&1
    step owner-refused as_owner env CVD_ADMIN_GROUP="$owner" ./scripts/run-main
    # What the refusal says root is to run, run as root.
    sed -n 's/.*: sudo //p' "$out/owner-refused.out" | tail -1 >"$out/advice.out"
    advice=$(cat "$out/advice.out")
    eval "$advice" >"$out/done.out" 2>&1
    ls -d .cvd >"$out/left.out" 2>&1
  )");
  ASSERT_EQ(exitCode("root"), 0) << output("root");
  ASSERT_NE(output("uninstall").find("kept in"), std::string::npos) << output("uninstall");
  EXPECT_EQ(exitCode("owner-refused"), 1);
  EXPECT_NE(output("owner-refused")
                .find(".cvd holds what is left of the installation that "
                      "root's run-main made"),
            std::string::npos)
      << output("owner-refused");
  EXPECT_NE(output("left").find("No such file"), std::string::npos)
      << output("owner-refused") << output("done");
}

TEST_F(RunMainTest, OneWhoMayNotRegisterServicesIsRefusedBeforeTheBuild) {
  fs::create_directories(dir_ / "clone");
  inTheClone(R"(
    rm build/services/sinkhost/sinkhost
    step run-main as_owner ./scripts/run-main
    ls -d build/services/sinkhost/sinkhost .cvd >"$out/left.out" 2>/dev/null
  )");
  EXPECT_EQ(exitCode("run-main"), 1);
  EXPECT_NE(output("run-main").find("sudo ./scripts/run-main"), std::string::npos)
      << output("run-main");
  // Neither the whole build nor the installation was made.
  EXPECT_EQ(output("left"), "");
}

// A run of a case killed once it made its account and began: the next run takes the account
// and the case's folder away, and leaves those of a run that still runs.
TEST_F(RunMainTest, TheNextRunRemovesTheAccountOfAKilledOne) {
  struct Run {
    std::unique_ptr<cvd::testing::BackgroundProgram> program;
    std::string owner;
    fs::path folder;  // the case's, which holds the account's home
  };
  std::vector<Run> runs;
  // Starts a run of a case, and waits until it has made its account and begun its steps.
  const auto start = [&] {
    Run& run = runs.emplace_back();
    const fs::path log = dir_ / ("run" + std::to_string(runs.size()) + ".log");
    run.program = std::make_unique<cvd::testing::BackgroundProgram>(
        std::vector<std::string>{
            "/proc/self/exe",
            "--gtest_filter=RunMainTest.OneWhoMayNotRegisterServicesIsRefusedBeforeTheBuild"},
        log);
    run.owner = OwnerOf(run.program->pid());
    cvd::testing::WaitUntil(
        [&] {
          if (const passwd* account = getpwnam(run.owner.c_str()))
            run.folder = fs::path(account->pw_dir).parent_path();
          return run.program->exited() || (!run.folder.empty() && fs::exists(run.folder / "clone"));
        },
        std::chrono::minutes(1));
    EXPECT_FALSE(run.program->exited()) << cvd::testing::FileText(log);
    return !run.program->exited();
  };
  const auto holds = [](const std::string& owner) {
    std::string files;
    for (const char* file : {"/etc/passwd", "/etc/group", "/etc/shadow"})
      if (cvd::testing::FileText(file).find("\n" + owner + ":") != std::string::npos)
        files += std::string(" ") + file;
    return files;
  };

  if (start()) {
    runs[0].program->signal(SIGKILL);
    runs[0].program->stop();
    if (start()) {
      EXPECT_EQ(holds(runs[0].owner), "");
      EXPECT_FALSE(fs::exists(runs[0].folder)) << runs[0].folder;
      // This case's own, a run that still runs.
      EXPECT_NE(holds(owner_), "");
      EXPECT_TRUE(fs::exists(dir_ / "home"));
    }
  }
  for (Run& run : runs) {
    run.program->signal(SIGKILL);
    run.program->stop();
    if (!holds(run.owner).empty()) RemoveOwner(run.owner);
    std::error_code ignored;
    if (!run.folder.empty()) fs::remove_all(run.folder, ignored);
  }
}

}  // namespace
}  // namespace cvd::install::testing
