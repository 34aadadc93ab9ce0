// The locks an install takes while it lists what its copy writes. Another account (nobody)
// holding a lock on the temporary folder, which every account may open: a first install and an
// update of a running receiver go on without waiting for it, and the receiver runs after the
// update. A run of the install's own account holding the lock of its stages: another run says
// what it waits for, and refuses after its bound, naming the holder.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <memory>

#include "receiver/core/pacing_clock.h"
#include "tests/install/installation.h"
#include "testsupport/background_program.h"
#include "testsupport/machine_processes.h"
#include "testsupport/netns.h"

namespace cvd::install::testing {
namespace {

using cvd::testing::BackgroundProgram;
using cvd::testing::FileText;
using cvd::testing::WaitUntil;

// Takes an exclusive lock on $0 and holds it, as the sleep that holds the descriptor, until it
// is ended or for 150 seconds, far longer than the runs of a case take; says "held" once it
// holds it. A run that waits for it ends only after the holder did.
constexpr const char* kHold = "exec 3<\"$0\" && flock -x 3 && echo held && exec sleep 150";

class HeldTemporaryFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another account";
    auto account = Nobody();
    if (!account) GTEST_SKIP() << "no account nobody";
    nobody_ = *account;
    // The receiver takes the trap port of trapsink.ini (162 for root) in a network of its own.
    if (auto why = cvd::testing::EnterPrivateNetworkNamespace(); !why.empty()) GTEST_SKIP() << why;
    tree_.openToEveryone();
    // A temporary folder as /tmp is: root's, every account's to write, with the sticky bit.
    fs::create_directory(tmp());
    fs::permissions(tmp(), fs::perms::all | fs::perms::sticky_bit);
  }
  void TearDown() override {
    holder_.reset();
    for (pid_t pid : cvd::testing::ProcessesWithEnvironment("CVD_ROOT=" + tree_.state().string()))
      kill(pid, SIGKILL);
  }

  fs::path tmp() const { return tree_.root() / "tmp"; }

  // nobody takes the lock on the temporary folder, and holds it until the test ends.
  void Hold() {
    const fs::path log = tree_.root() / "holder.log";
    holder_ = std::make_unique<BackgroundProgram>(
        std::vector<std::string>{"/usr/bin/setpriv", "--reuid=" + std::to_string(nobody_.uid),
                                 "--regid=" + std::to_string(nobody_.gid), "--clear-groups",
                                 "/bin/sh", "-c", kHold, tmp().string()},
        log);
    ASSERT_TRUE(WaitUntil([&] { return FileText(log) == "held\n" || holder_->exited(); },
                          std::chrono::seconds(30)))
        << FileText(log);
    ASSERT_FALSE(holder_->exited()) << FileText(log);
  }

  Account nobody_;
  Installation tree_;
  std::unique_ptr<BackgroundProgram> holder_;
};

TEST_F(HeldTemporaryFolderTest, AnInstallAndAnUpdateGoOnAndTheReceiverRuns) {
  ASSERT_NO_FATAL_FAILURE(Hold());
  const std::map<std::string, std::string> env{{"TMPDIR", tmp().string()},
                                               {receiver::kPacingSecondVariable, "100"}};
  auto installed = tree_.installAndStart(env);
  ASSERT_EQ(installed.exitCode, 0) << installed.out << installed.err;
  // It went on while nobody still held the lock: it did not wait for the holder to end.
  ASSERT_FALSE(holder_->exited());

  auto updated = tree_.installAndStart(env, {"--no-start"});
  EXPECT_EQ(updated.exitCode, 0) << updated.out << updated.err;
  EXPECT_FALSE(holder_->exited());
  EXPECT_NE(updated.out.find("KxReceiver listens for traps"), std::string::npos) << updated.out;
  auto query = tree_.program("kxsc", {"query", "KxReceiver"});
  EXPECT_NE(query.out.find("RUNNING"), std::string::npos) << query.out << updated.err;
}

// The folder of the account's stages, as $1 leaves it (held by a process of the same account's,
// a sleep; or made by nobody), then a stage made with a bound of one second.
constexpr const char* kMakeStage = R"(
source "$0"
stage_wait=1
mkdir -m 700 "$stage_dir"
case $1 in
  held) (exec 3<"$stage_dir" && flock -x 3 && exec sleep 60) >/dev/null 2>&1 &
    holder=$!
    while flock -n -s "$stage_dir" true; do sleep 0.1; done
    echo "holder $holder" ;;
  other) chown "$2" "$stage_dir" ;;
esac
if make_stage; then echo "made $stage"; fi
[ -z "${holder:-}" ] || kill "$holder"
ls -A "$stage_dir"
)";

struct StageFolder {
  const char* name;
  std::vector<const char*> said;  // @HOLDER@ the holder's process, @FOLDER@ the folder
};

void PrintTo(const StageFolder& c, std::ostream* out) { *out << c.name; }

class StageFolderTest : public ::testing::TestWithParam<StageFolder> {};

TEST_P(StageFolderTest, MakeStageRefusesSayingWhy) {
  auto account = Nobody();
  if (!account || geteuid() != 0) GTEST_SKIP() << "needs root and the account nobody";
  cvd::testing::TempDir scratch;
  const fs::path tmp = scratch / "tmp";
  fs::create_directory(tmp);
  auto ran = RunProgram("/bin/bash",
                        {"-c", kMakeStage, std::string(CVD_SOURCE_DIR) + "/scripts/install-stage",
                         GetParam().name, std::to_string(account->uid)},
                        {{"TMPDIR", tmp.string()}});
  // The holder's line, then what make_stage made: nothing.
  std::string holder, made = ran.out;
  if (made.starts_with("holder ")) {
    holder = made.substr(7, made.find('\n') - 7);
    made.erase(0, made.find('\n') + 1);
  }
  EXPECT_EQ(made, "") << ran.err;
  for (std::string said : GetParam().said) {
    for (auto at = said.find("@HOLDER@"); at != std::string::npos; at = said.find("@HOLDER@"))
      said.replace(at, 8, holder);
    for (auto at = said.find("@FOLDER@"); at != std::string::npos; at = said.find("@FOLDER@"))
      said.replace(at, 8, (tmp / "halcyra-stages.0").string());
    EXPECT_NE(ran.err.find(said), std::string::npos) << said << "\n" << ran.err;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Folders, StageFolderTest,
    ::testing::Values(
        StageFolder{"held",
                    {"install: waiting for @FOLDER@, which another run of the install holds "
                     "(it is open in: sleep (process @HOLDER@)), at most 1 seconds",
                     "install: @FOLDER@ is still held after 1 seconds (it is open in: sleep "
                     "(process @HOLDER@)); nothing was written"}},
        StageFolder{"other",
                    {"install: @FOLDER@, where the install lists what its copy writes, is not "
                     "root's alone; nothing was written"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace cvd::install::testing
