// An install whose step fails midway. The copy of the tree into a prefix on a file system that
// fills up: it says what failed and takes away what it had added, the folders above the prefix
// it made included; what was in the prefix before stays, and nothing is written elsewhere. A
// later step of a first installation that fails or is stopped (the event database on a server
// that does not answer): the install takes away what the run made; an update keeps what it has,
// and its uninstall takes it all away. A copy cut short where nothing could take back what it
// added (the process killed): the uninstall takes it away, or the next install completes it;
// cut at each moment before the record names all it leaves, nothing of it stays either, and a
// stop says what it took back. A temporary folder too small for the listing copy: the install
// says why.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/socket.h>

#include <fstream>
#include <functional>
#include <regex>
#include <sstream>

#include "receiver/core/pacing_clock.h"
#include "tests/install/installation.h"
#include "testsupport/loopback_port.h"
#include "testsupport/machine_processes.h"
#include "testsupport/netns.h"

namespace cvd::install::testing {
namespace {

struct FullDisk {
  const char* name;
  const char* prefix;  // below the full file system
  const char* before;  // shell commands that fill it first, in its folder
};

void PrintTo(const FullDisk& c, std::ostream* out) { *out << c.name; }

// The words of `text`, one blank between each: cmake folds its messages at a width, so that
// the words of one may stand on two lines.
std::string Words(const std::string& text) {
  std::string words;
  std::istringstream in(text);
  for (std::string word; in >> word;) words += word + ' ';
  return words;
}

class FullDiskTest : public ::testing::TestWithParam<FullDisk> {
 protected:
  Installation tree_;
};

TEST_P(FullDiskTest, TheFailedStepTakesAwayWhatItAdded) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to mount a small file system";
  // The folder above the prefix, a file system of 6 MB of its own in a mount namespace of the
  // install's; its entries listed before and after, from inside.
  const fs::path disk = tree_.root() / "opt";
  fs::create_directory(disk);
  const auto outside = Contents(tree_.root());
  const std::string listing = "find . -mindepth 1 | LC_ALL=C sort";
  auto ran = RunProgram(
      "/usr/bin/unshare",
      {"--mount", "--propagation", "private", "--", "/bin/sh", "-c",
       "mount -t tmpfs -o size=6m none \"$0\" && cd \"$0\" && { " + std::string(GetParam().before) +
           "; } && " + listing + " && echo == && \"$@\"; code=$?; echo ==; " + listing +
           "; exit $code",
       disk.string(), std::string(CVD_SOURCE_DIR) + "/scripts/install", "--no-build", "--no-start",
       "--build", CVD_BUILD_DIR, "--prefix", (disk / GetParam().prefix).string()},
      tree_.environment());
  const std::string said = ran.out + ran.err;
  EXPECT_NE(ran.exitCode, 0) << said;
  EXPECT_NE(Words(ran.err).find("No space left on device"), std::string::npos) << said;
  EXPECT_NE(ran.err.find("cmake --install failed"), std::string::npos) << said;
  const auto first = ran.out.find("==\n"), last = ran.out.rfind("==\n");
  ASSERT_NE(first, last) << said;
  EXPECT_EQ(ran.out.substr(last + 3), ran.out.substr(0, first)) << said;
  EXPECT_EQ(Contents(tree_.root()), outside) << said;
}

INSTANTIATE_TEST_SUITE_P(
    Prefixes, FullDiskTest,
    ::testing::Values(FullDisk{"NewPrefix", "halcyra", "true"},
                      FullDisk{"FoldersAboveMade", "apps/suites/halcyra", "true"},
                      // An earlier install's folders with its list of files, and a file of
                      // the user's there.
                      FullDisk{"FoldersThere", "halcyra",
                               "mkdir -p halcyra/bin halcyra/lib halcyra/share/halcyra && "
                               "echo mine >halcyra/bin/notes && "
                               ": >halcyra/share/halcyra/install-manifest.txt"}),
    [](const auto& info) { return std::string(info.param.name); });

// A temporary folder too small for the copy into a folder of the install's own that lists what
// the copy writes: the install says why, and writes nothing.
TEST(SmallTemporaryFolderTest, TheInstallSaysWhyItCannotList) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to mount a small file system";
  Installation tree;
  const fs::path tmp = tree.root() / "tmp";
  fs::create_directory(tmp);
  const auto before = Contents(tree.root());
  auto env = tree.environment();
  env["TMPDIR"] = tmp.string();
  auto ran = tree.run("/usr/bin/unshare",
                      {"--mount", "--propagation", "private", "--", "/bin/sh", "-c",
                       "mount -t tmpfs -o size=1m none \"$0\" && exec \"$@\"", tmp.string(),
                       std::string(CVD_SOURCE_DIR) + "/scripts/install", "--no-build", "--no-start",
                       "--build", CVD_BUILD_DIR, "--prefix", tree.prefix().string()},
                      env);
  const std::string said = ran.out + ran.err;
  EXPECT_NE(ran.exitCode, 0) << said;
  EXPECT_NE(Words(ran.err).find("No space left on device"), std::string::npos) << said;
  EXPECT_NE(ran.err.find("cannot list what it installs"), std::string::npos) << said;
  EXPECT_EQ(Contents(tree.root()), before) << said;
}

// A strip that fails (a program that does nothing but fail, mounted over the build's strip in
// a mount namespace of the install's): the copy fails, says so, and takes away what it added.
TEST(FailedStripTest, TheCopyFailsAndTakesAwayWhatItAdded) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to mount over strip";
  std::smatch strip;
  const std::string cache = cvd::testing::FileText(std::string(CVD_BUILD_DIR) + "/CMakeCache.txt");
  if (!std::regex_search(cache, strip, std::regex("\\nCMAKE_STRIP:FILEPATH=(/[^\\n]+)")))
    GTEST_SKIP() << "the build strips nothing";
  Installation tree;
  const auto before = Contents(tree.root());
  auto ran = tree.run("/usr/bin/unshare",
                      {"--mount", "--propagation", "private", "--", "/bin/sh", "-c",
                       "mount --bind /bin/false \"$0\" && exec \"$@\"", strip[1].str(),
                       std::string(CVD_SOURCE_DIR) + "/scripts/install", "--no-build", "--no-start",
                       "--build", CVD_BUILD_DIR, "--prefix", tree.prefix().string()},
                      tree.environment());
  const std::string said = ran.out + ran.err;
  EXPECT_EQ(ran.exitCode, 1) << said;
  EXPECT_NE(ran.err.find("cmake --install failed"), std::string::npos) << said;
  EXPECT_EQ(Contents(tree.root()), before) << said;
}

// Runs the command after $0 in a process group of its own and stops the group (TERM, as a
// terminal's interrupt reaches all of it) once its output shows $0; writes out what it said.
constexpr const char* kStopAt = R"(
said=$(mktemp)
setsid "$@" >"$said" 2>&1 &
pid=$!
for _ in $(seq 6000); do
  grep -qF -- "$0" "$said" && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
kill -TERM -- "-$pid" 2>/dev/null
wait "$pid"
code=$?
cat "$said"
rm -f "$said"
exit "$code"
)";

// A TCP port on 127.0.0.1 that takes connections and never answers: a database server that
// hangs.
class SilentServer {
 public:
  SilentServer() {
    fd_ = cvd::testing::BindLoopback(SOCK_STREAM, port_);
    if (fd_ < 0 || listen(fd_, 16) != 0) ADD_FAILURE() << "no listening socket";
  }
  ~SilentServer() { close(fd_); }
  std::string port() const { return std::to_string(port_); }

 private:
  int fd_ = -1;
  std::uint16_t port_ = 0;
};

struct LaterStep {
  const char* name;
  bool stopped;      // stopped during the step (TERM), else the step fails
  const char* said;  // what the install says of the step
};

void PrintTo(const LaterStep& c, std::ostream* out) { *out << c.name; }

class LaterStepTest : public ::testing::TestWithParam<LaterStep> {};

TEST_P(LaterStepTest, AFirstInstallationTakesAwayWhatItMade) {
  Installation tree;
  const auto before = Contents(tree.root());
  SilentServer silent;
  // No server listens on port 1; the silent one hangs the database step until the stop.
  const std::string script = std::string(CVD_SOURCE_DIR) + "/scripts/install";
  std::vector<std::string> args{
      "--no-build",  "--no-start", "--build",
      CVD_BUILD_DIR, "--prefix",   tree.prefix().string(),
      "--postgres",  "cvddb",      "--host",
      "127.0.0.1",   "--port",     GetParam().stopped ? silent.port() : "1"};
  if (GetParam().stopped) args.insert(args.begin(), {"-c", kStopAt, "== event database", script});
  auto failed = tree.run(GetParam().stopped ? "/bin/bash" : script, args, tree.environment());
  const std::string said = failed.out + failed.err;
  EXPECT_NE(failed.exitCode, 0) << said;
  EXPECT_NE(said.find(GetParam().said), std::string::npos) << said;
  EXPECT_NE(said.find("what this run had made was taken away again"), std::string::npos) << said;
  EXPECT_EQ(Contents(tree.root()), before) << said;
}

INSTANTIATE_TEST_SUITE_P(
    FirstInstall, LaterStepTest,
    ::testing::Values(LaterStep{"DatabaseRefused", false, "the event database could not be made"},
                      LaterStep{"StoppedDuringTheDatabaseStep", true, "== event database"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FailedStepTest, AnUpdateKeepsWhatItHasAndItsUninstallTakesItAway) {
  Installation tree;
  const auto before = Contents(tree.root());
  auto installed = tree.install();
  ASSERT_EQ(installed.exitCode, 0) << installed.out << installed.err;
  auto failed = tree.install({"--postgres", "cvddb", "--host", "127.0.0.1", "--port", "1"});
  ASSERT_NE(failed.exitCode, 0) << failed.out << failed.err;
  EXPECT_NE(failed.err.find("the event database could not be made"), std::string::npos)
      << failed.err;
  EXPECT_EQ(failed.err.find("taken away"), std::string::npos) << failed.err;
  EXPECT_TRUE(fs::exists(tree.state() / "cvddbv3.db"));
  EXPECT_TRUE(fs::exists(tree.bin() / "trapsink.ini"));
  auto removed = tree.uninstall("n");
  EXPECT_EQ(removed.exitCode, 0) << removed.out << removed.err;
  EXPECT_EQ(Contents(tree.root()), before) << removed.out << removed.err;
}

// The copy killed where nothing can take back what it added: a cmake before the real one that
// copies the tree, does what `then` says (takes away the last of it: the hooks' library, the
// list of installed files) and kills the install's process group (with TERM, the install takes
// back what it added itself). Other uses of cmake (with DESTDIR, into a folder of its own) run
// the real one alone.
//
// CutRun is the general form: `program` (cmake, mv) in front of the real one ($real) does, where
// the shell test `when` of its arguments holds, what `then` says and signals the group.
ProgramResult CutRun(const Installation& tree, const cvd::testing::TempDir& shim,
                     const std::string& program, const std::string& when, const std::string& then,
                     const std::string& signal, std::map<std::string, std::string> env,
                     bool ownMounts = false) {
  std::string real = RunProgram("/bin/sh", {"-c", "command -v " + program}).out;
  real = real.substr(0, real.find('\n'));
  std::ofstream(shim / program) << "#!/bin/sh\nreal=" << real << "\nif " << when << "; then\n"
                                << then << "\nkill -" << signal << " 0\nfi\n"
                                << "exec \"$real\" \"$@\"\n";
  fs::permissions(shim / program, fs::perms::owner_all);
  const char* path = std::getenv("PATH");
  env["PATH"] = shim.path().string() + ":" + (path != nullptr ? path : "/usr/bin:/bin");
  std::vector<std::string> args{std::string(CVD_SOURCE_DIR) + "/scripts/install", "--no-build",
                                "--no-start", "--build", CVD_BUILD_DIR, "--prefix",
                                tree.prefix().string()};
  if (!ownMounts) return tree.run("/usr/bin/setsid", args, env);
  args.insert(args.begin(), {"--mount", "--propagation", "private", "--", "/usr/bin/setsid"});
  return tree.run("/usr/bin/unshare", args, env);
}

// The real copy (cmake --install without DESTDIR), cut once it has run.
constexpr const char* kTheCopy = "[ \"$1\" = --install ] && [ -z \"$DESTDIR\" ]";
constexpr const char* kRealProgram = "\"$real\" \"$@\" >/dev/null 2>&1";

ProgramResult CutCopy(const Installation& tree, const cvd::testing::TempDir& shim,
                      const std::string& then, const std::string& signal = "KILL",
                      bool ownMounts = false) {
  return CutRun(tree, shim, "cmake", kTheCopy, kRealProgram + ("\n" + then), signal,
                tree.environment(), ownMounts);
}

// The state folder made by another account (nobody) during a first install, before the install
// makes it: bare while the tree is copied, or with a database file of that account's in it while
// the copy is listed; or root's folder whose default ACL lets that account write, put there while
// the tree is copied. The install refuses the folder and, a first install from its start, takes
// away all it made; in the refused folder it makes nothing, and its last line says so (the
// refusal itself where the walk before the copy refuses the folder: the run had made nothing).
struct OutsiderState {
  const char* name;
  const char* when;  // the run of cmake during which, or after which, the account acts
  const char* then;  // shell commands that make the state folder ($1) as nobody's ($2)
  std::set<std::string> put;  // what the account put in it
  bool defaultAcl = false;  // root's folder $1.made, with that default ACL, is there for `then`
  const char* last = "install: what this run had made was taken away again";  // in its last line
};

void PrintTo(const OutsiderState& c, std::ostream* out) { *out << c.name; }

class OutsiderStateTest : public ::testing::TestWithParam<OutsiderState> {};

TEST_P(OutsiderStateTest, AFirstInstallTakesAwayAllItMade) {
  auto nobody = Nobody();
  if (!nobody || geteuid() != 0) GTEST_SKIP() << "needs root and the account nobody";
  Installation tree;
  const auto before = Contents(tree.root());
  cvd::testing::TempDir shim;
  const fs::path made = tree.state().string() + ".made";
  if (GetParam().defaultAcl) {
    fs::create_directory(made);
    NamedAcl(made, kAclUser, nobody->uid, 7, 7, "system.posix_acl_default");
  }
  const std::string then = "\"$real\" \"$@\" || exit\nset -- " +
                           cvd::testing::ShellQuote(tree.state().string()) + " " +
                           std::to_string(nobody->uid) + "\n" + GetParam().then + "\nexit";
  auto ran = CutRun(tree, shim, "cmake", GetParam().when, then, "0", tree.environment());
  const std::string said = ran.out + ran.err;
  EXPECT_EQ(ran.exitCode, 1) << said;
  EXPECT_NE(said.find("another account can change"), std::string::npos) << said;
  std::string err = ran.err;
  while (!err.empty() && err.back() == '\n') err.pop_back();
  const std::string last = err.substr(err.rfind('\n') + 1);
  EXPECT_NE(last.find(GetParam().last), std::string::npos) << said;
  std::set<std::string> inState;
  for (const auto& [path, content] : Contents(tree.state(), false))
    inState.insert(fs::path(path).filename().string());
  EXPECT_EQ(inState, GetParam().put) << said;
  fs::remove_all(tree.state());
  EXPECT_EQ(Differences(before, Contents(tree.root())), "") << said;
}

INSTANTIATE_TEST_SUITE_P(
    FirstInstall, OutsiderStateTest,
    ::testing::Values(
        OutsiderState{"BareDuringTheCopy", kTheCopy, "mkdir \"$1\" && chown \"$2\" \"$1\"", {}},
        OutsiderState{"WithADatabaseFileDuringTheListing", "[ -n \"$DESTDIR\" ]",
                      "mkdir \"$1\" && : >\"$1/cvddbv3.db\" && chown -R \"$2\" \"$1\"",
                      {"cvddbv3.db"},
                      false,
                      "another account can change; nothing was written in it"},
        OutsiderState{"WithADefaultAclDuringTheCopy", kTheCopy, "mv \"$1.made\" \"$1\"", {}, true}),
    [](const auto& info) { return std::string(info.param.name); });

class CutCopyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    before_ = Contents(tree_.root());
    auto cut =
        CutCopy(tree_, shim_,
                "rm -f " + cvd::testing::ShellQuote((tree_.lib() / "libKxsIns.so").string()) + " " +
                    cvd::testing::ShellQuote((tree_.share() / "install-manifest.txt").string()));
    ASSERT_EQ(cut.exitCode, -1) << cut.out << cut.err;
    ASSERT_TRUE(fs::exists(tree_.bin() / "halcyra-uninstall"));
  }

  Installation tree_;
  cvd::testing::TempDir shim_;
  std::map<std::string, Content> before_;
};

TEST_F(CutCopyTest, TheUninstallTakesItAway) {
  const auto cut = Contents(tree_.root());
  // The installation's own uninstall program names the install, and leaves it as it is.
  auto refused = tree_.run((tree_.bin() / "halcyra-uninstall").string(), {}, tree_.environment());
  EXPECT_EQ(refused.exitCode, 1) << refused.out << refused.err;
  EXPECT_NE(refused.err.find("scripts/install --uninstall --prefix " +
                             cvd::testing::ShellQuote(tree_.prefix().string())),
            std::string::npos)
      << refused.err;
  EXPECT_EQ(Contents(tree_.root()), cut);

  auto removed = tree_.uninstall();
  EXPECT_EQ(removed.exitCode, 0) << removed.out << removed.err;
  EXPECT_NE(removed.out.find("was cut short"), std::string::npos) << removed.out;
  EXPECT_EQ(Contents(tree_.root()), before_) << removed.out << removed.err;
}

TEST_F(CutCopyTest, TheNextInstallCompletesIt) {
  auto completed = tree_.install();
  ASSERT_EQ(completed.exitCode, 0) << completed.out << completed.err;
  EXPECT_FALSE(fs::exists(fs::symlink_status(tree_.prefix() / ".copy-unfinished")));
  auto removed = tree_.uninstall("n");
  EXPECT_EQ(removed.exitCode, 0) << removed.out << removed.err;
  EXPECT_EQ(Contents(tree_.root()), before_) << removed.out << removed.err;
}

// An update cut short: the uninstall takes away what the copy added and then the installation
// that was there.
TEST(CutCopyOfAnUpdateTest, TheUninstallTakesAwayTheWholeInstallation) {
  Installation tree;
  const auto before = Contents(tree.root());
  auto installed = tree.install();
  ASSERT_EQ(installed.exitCode, 0) << installed.out << installed.err;
  // A file the copy adds again: what a newer version brings.
  fs::remove(tree.share() / "help" / "zarntftp.htm");
  cvd::testing::TempDir shim;
  auto cut = CutCopy(tree, shim, "");
  ASSERT_EQ(cut.exitCode, -1) << cut.out << cut.err;
  auto removed = tree.uninstall("n");
  EXPECT_EQ(removed.exitCode, 0) << removed.out << removed.err;
  EXPECT_NE(removed.out.find("was cut short"), std::string::npos) << removed.out;
  EXPECT_EQ(Contents(tree.root()), before) << removed.out << removed.err;
}

// An update whose copy fails: what the copy added goes again and what it wrote over stays as it
// left it, and it says so; where that undo fails too (a folder it added to is read-only), it
// says so, and the copy's record stays for the next install, which completes the copy.
struct FailedUpdateCopy {
  const char* name;
  bool undoFails;
};

void PrintTo(const FailedUpdateCopy& c, std::ostream* out) { *out << c.name; }

class FailedUpdateCopyTest : public ::testing::TestWithParam<FailedUpdateCopy> {};

TEST_P(FailedUpdateCopyTest, SaysWhatItsUndoDid) {
  if (GetParam().undoFails && geteuid() != 0) GTEST_SKIP() << "needs root to mount a folder";
  Installation tree;
  auto installed = tree.install();
  ASSERT_EQ(installed.exitCode, 0) << installed.out << installed.err;
  // A file the copy adds again: what a newer version brings.
  const fs::path help = tree.share() / "help", added = help / "zarntftp.htm";
  const fs::path record = tree.prefix() / ".copy-unfinished";
  fs::remove(added);
  std::string then = "exit 1";
  if (GetParam().undoFails)
    then = "mount --bind '" + help.string() + "' '" + help.string() + "' && mount -o " +
           "remount,bind,ro '" + help.string() + "'; " + then;
  cvd::testing::TempDir shim;
  auto failed = CutCopy(tree, shim, then, "KILL", true);
  const std::string said = failed.out + failed.err;
  EXPECT_EQ(failed.exitCode, 1) << said;
  EXPECT_NE(said.find("cmake --install failed"), std::string::npos) << said;
  // The words of a first installation's undo, which takes all it installed.
  EXPECT_EQ(said.find("what it had installed in"), std::string::npos) << said;
  EXPECT_TRUE(fs::exists(tree.bin() / "halcyra-uninstall")) << said;
  if (!GetParam().undoFails) {
    EXPECT_NE(said.find("what the copy into " + tree.prefix().string() +
                        " had added was taken away again; what it wrote over in the installation "
                        "stays as it left it"),
              std::string::npos)
        << said;
    EXPECT_FALSE(fs::exists(added)) << said;
    EXPECT_FALSE(fs::exists(fs::symlink_status(record))) << said;
    return;
  }
  EXPECT_EQ(said.find("was taken away"), std::string::npos) << said;
  EXPECT_NE(said.find("could not all be taken away"), std::string::npos) << said;
  EXPECT_NE(said.find(added.string() + " (Read-only file system)"), std::string::npos) << said;
  EXPECT_TRUE(fs::exists(record)) << said;
  auto completed = tree.install();
  ASSERT_EQ(completed.exitCode, 0) << completed.out << completed.err;
  EXPECT_TRUE(fs::exists(added));
  EXPECT_FALSE(fs::exists(fs::symlink_status(record)));
}

INSTANTIATE_TEST_SUITE_P(Updates, FailedUpdateCopyTest,
                         ::testing::Values(FailedUpdateCopy{"UndoTakesWhatItAdded", false},
                                           FailedUpdateCopy{"UndoFails", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A first installation's copy that fails, where its undo cannot take away what it added (a
// folder the copy made is read-only): it names those files as the copy's, with why, and
// nothing the copy added as another program's.
TEST(FailedCopyTest, AnUndoThatFailsNamesTheFilesItAdded) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to mount a folder";
  Installation tree;
  const fs::path help = tree.share() / "help";
  cvd::testing::TempDir shim;
  auto failed = CutCopy(tree, shim,
                        "mount --bind '" + help.string() + "' '" + help.string() +
                            "' && mount -o remount,bind,ro '" + help.string() + "'; exit 1",
                        "KILL", true);
  const std::string said = failed.out + failed.err;
  EXPECT_EQ(failed.exitCode, 1) << said;
  EXPECT_NE(said.find("could not all be taken away"), std::string::npos) << said;
  EXPECT_NE(said.find((help / "zarntftp.htm").string() + " (Read-only file system)"),
            std::string::npos)
      << said;
  EXPECT_EQ(said.find("not written by the copy"), std::string::npos) << said;
  auto removed = tree.uninstall();
  EXPECT_EQ(removed.exitCode, 0) << removed.out << removed.err;
  EXPECT_FALSE(fs::exists(tree.prefix())) << removed.out << removed.err;
}

// An installation whose receiver runs, for the cases of an update that stops it. The
// receiver's start and its supervision pass at a tenth of a second to the second.
class RunningReceiverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The receiver takes the trap port of trapsink.ini (162 for root) in a network of its own.
    if (auto why = cvd::testing::EnterPrivateNetworkNamespace(); !why.empty()) GTEST_SKIP() << why;
    env_[receiver::kPacingSecondVariable] = "100";
    auto started = tree_.installAndStart({{receiver::kPacingSecondVariable, "100"}});
    ASSERT_EQ(started.exitCode, 0) << started.out << started.err;
  }
  void TearDown() override {
    for (pid_t pid : cvd::testing::ProcessesWithEnvironment("CVD_ROOT=" + tree_.state().string()))
      kill(pid, SIGKILL);
  }

  Installation tree_;
  std::map<std::string, std::string> env_ = tree_.environment();
};

// A receiver that someone else started while an update ran (here during its copy, which then
// fails): the update's own start of it finds it running, and its last lines say that it runs.
class StartedMeanwhileTest : public RunningReceiverTest {};

TEST_F(StartedMeanwhileTest, AFailedUpdateSaysTheReceiverRuns) {
  const std::string pacing = std::string(receiver::kPacingSecondVariable) + "=100";
  cvd::testing::TempDir shim;
  auto failed =
      CutCopy(tree_, shim,
              "env " + pacing + " " + cvd::testing::ShellQuote((tree_.bin() / "kxsc").string()) +
                  " start KxReceiver >/dev/null; exit 1");
  const std::string said = failed.out + failed.err;
  EXPECT_EQ(failed.exitCode, 1) << said;
  EXPECT_NE(said.find("the receiver KxReceiver, stopped for the update, runs again: KxReceiver "
                      "listens for traps on UDP port 162, started by someone else meanwhile"),
            std::string::npos)
      << said;
  EXPECT_EQ(said.find("already running"), std::string::npos) << said;
  auto query = tree_.program("kxsc", {"query", "KxReceiver"});
  EXPECT_NE(query.out.find("RUNNING"), std::string::npos) << query.out << said;
}

// An update stopped during its copy, and stopped again while it takes back what it did (a
// double interrupt, a service manager's repeated TERM; here the second stop comes from the
// undo's removal of a file the copy added): the second cuts nothing short. What the copy added
// goes, the receiver the update stopped runs again and its last lines say so, and the run ends
// as its first stop ends it: with 128 and the number of the signal.
struct SecondStop {
  const char* name;
  const char* first;
  const char* second;
  int exitCode;
};

void PrintTo(const SecondStop& c, std::ostream* out) { *out << c.name; }

class SecondStopTest : public RunningReceiverTest,
                       public ::testing::WithParamInterface<SecondStop> {};

TEST_P(SecondStopTest, TheUndoCompletesAndTheReceiverRunsAgain) {
  // A file the copy adds again, whose removal by the undo stops the run's group again.
  const fs::path added = tree_.share() / "help" / "zarntftp.htm";
  fs::remove(added);
  cvd::testing::TempDir shim;
  std::string rm = RunProgram("/bin/sh", {"-c", "command -v rm"}).out;
  std::ofstream(shim / "rm") << "#!/bin/sh\ncase \"$*\" in *"
                             << cvd::testing::ShellQuote(added.string()) << "*) kill -"
                             << GetParam().second << " 0 ;; esac\nexec "
                             << rm.substr(0, rm.find('\n')) << " \"$@\"\n";
  fs::permissions(shim / "rm", fs::perms::owner_all);
  auto stopped = CutRun(tree_, shim, "cmake", kTheCopy, kRealProgram, GetParam().first, env_);
  const std::string said = stopped.out + stopped.err;
  EXPECT_EQ(stopped.exitCode, GetParam().exitCode) << said;
  EXPECT_NE(said.find(std::string("install: stopped by ") + GetParam().first), std::string::npos)
      << said;
  EXPECT_NE(said.find("the receiver KxReceiver, stopped for the update, runs again: KxReceiver "
                      "listens for traps on UDP port 162"),
            std::string::npos)
      << said;
  auto query = tree_.program("kxsc", {"query", "KxReceiver"});
  EXPECT_NE(query.out.find("RUNNING"), std::string::npos) << query.out << said;
  EXPECT_FALSE(fs::exists(added)) << said;
  EXPECT_FALSE(fs::exists(fs::symlink_status(tree_.prefix() / ".copy-unfinished"))) << said;
}

INSTANTIATE_TEST_SUITE_P(Updates, SecondStopTest,
                         ::testing::Values(SecondStop{"TwoTerms", "TERM", "TERM", 143},
                                           SecondStop{"TwoInterrupts", "INT", "INT", 130},
                                           SecondStop{"HangUpThenTerm", "HUP", "TERM", 129}),
                         [](const auto& info) { return std::string(info.param.name); });

// What other programs write into the prefix, and into the folder above it that the copy made,
// while the copy runs and after it was cut short: it is not the copy's, and stays through the
// uninstall, or through the install that completes the copy and its uninstall; the install
// stopped by TERM during the copy leaves it too.
struct OtherProgram {
  const char* name;
  const char* signal;  // that stops the copy
  bool complete;       // the next install completes the copy before the uninstall
};

void PrintTo(const OtherProgram& c, std::ostream* out) { *out << c.name; }

class OtherProgramTest : public ::testing::TestWithParam<OtherProgram> {};

TEST_P(OtherProgramTest, WhatItWroteIntoThePrefixStays) {
  Installation tree;
  const auto before = Contents(tree.root());
  const fs::path during = tree.prefix() / "share" / "other" / "new-notes.txt";
  const std::vector<fs::path> after{tree.prefix() / "share" / "otherapp" / "db.txt",
                                    tree.prefix() / "bin" / "mytool",
                                    tree.root() / "opt" / "other-suite" / "notes.txt"};
  auto write = [](const fs::path& file) {
    return "mkdir -p " + cvd::testing::ShellQuote(file.parent_path().string()) + " && echo mine >" +
           cvd::testing::ShellQuote(file.string());
  };
  cvd::testing::TempDir shim;
  auto cut = CutCopy(tree, shim, write(during), GetParam().signal);
  ASSERT_NE(cut.exitCode, 0) << cut.out << cut.err;
  std::string said = cut.out + cut.err;
  // The snapshot of the other programs' files.
  auto Of = [&](const std::vector<fs::path>& files) {
    std::map<std::string, std::string> lines;
    const auto all = Snapshot(tree.root());
    for (const auto& file : files)
      lines[file.string()] = all.count(file.string()) ? all.at(file.string()) : "(none)";
    return lines;
  };
  std::vector<fs::path> written{during};
  if (std::string(GetParam().signal) == "KILL") {
    for (const auto& file : after) {
      fs::create_directories(file.parent_path());
      std::ofstream(file) << "mine\n";
    }
    written.insert(written.end(), after.begin(), after.end());
  }
  const auto theirs = Of(written);
  auto expected = before;
  if (std::string(GetParam().signal) == "KILL") {
    if (GetParam().complete) {
      auto completed = tree.install();
      ASSERT_EQ(completed.exitCode, 0) << completed.out << completed.err;
    }
    auto removed = tree.uninstall("n");
    said = removed.out + removed.err;
    EXPECT_EQ(removed.exitCode, 0) << said;
  }
  // Their files, with the folders up to the scratch folder.
  for (const auto& file : written) {
    expected[file.string()] = "mine\n";
    for (fs::path up = file.parent_path(); up != tree.root(); up = up.parent_path())
      expected[up.string() + "/"] = "";
  }
  EXPECT_EQ(Contents(tree.root()), expected) << said;
  EXPECT_EQ(Differences(theirs, Of(written)), "") << said;
  if (!GetParam().complete) {
    EXPECT_NE(said.find(during.parent_path().string()), std::string::npos) << said;
  }
}

INSTANTIATE_TEST_SUITE_P(CutCopy, OtherProgramTest,
                         ::testing::Values(OtherProgram{"KilledThenUninstalled", "KILL", false},
                                           OtherProgram{"KilledCompletedThenUninstalled", "KILL",
                                                        true},
                                           OtherProgram{"StoppedByTerm", "TERM", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The moments a copy is cut at where nothing of it is in place yet to name what it leaves: the
// copy that lists what the install writes (into a folder of its own in the temporary folder),
// strip's writing of a program (a temporary file beside it, which it renames over the program),
// the copy's record written (as a temporary file, renamed into place). Cut by a kill, which no
// handler sees, the uninstall or the next install takes what it left; stopped (TERM, INT, HUP),
// the install takes it itself and says so. Either way the scratch folder ends as it was before,
// the temporary folder included.
struct Moment {
  const char* program;  // the program the cut comes from
  const char* when;     // the shell test of its arguments that finds the moment
  const char* then;     // what it does before the cut; @BIN@ is the program folder
  const char* left;     // what a kill there leaves (a pattern of a path below the scratch folder)
};
constexpr Moment kListing{"cmake", "[ -n \"$DESTDIR\" ]",
                          "\"$real\" \"$@\" >/dev/null 2>&1", ".*/tmp/[^/]+/"};
// strip writes its temporary file (stXXXXXX, the program's bytes) beside the program.
constexpr Moment kStrip{"cmake", kTheCopy,
                        "\"$real\" \"$@\" >/dev/null 2>&1\n"
                        "cp '@BIN@/reg' \"$(mktemp '@BIN@/stXXXXXX')\"",
                        ".*/bin/st[^/]{6}"};
// cmake itself stopped while it copies, by a stop to the group from the background once the copy
// has made the program folder (the listing's copy, into its stage, and the copy into the
// prefix): either copy takes well under half a second, which a fixed wait could outlast.
constexpr const char* kStopWhileItRuns = R"(prefix= before=
for arg; do
  case $before in --prefix) prefix=$arg ;; esac
  case $arg in -DCMAKE_INSTALL_PREFIX=*) prefix=${arg#*=} ;; esac
  before=$arg
done
(tries=0
 until [ -d "$DESTDIR$prefix/bin" ] || [ "$tries" -ge 3000 ]; do sleep 0.01; tries=$((tries + 1)); done
 kill -@SIGNAL@ 0) &
exec "$real" "$@")";
constexpr Moment kListingRuns{"cmake", "[ -n \"$DESTDIR\" ]",
                              kStopWhileItRuns, ""};
constexpr Moment kCopyRuns{"cmake", kTheCopy, kStopWhileItRuns, ""};
constexpr Moment kRecordRename{"mv", "for last; do :; done; [ \"${last##*/}\" = .copy-unfinished ]",
                               ":", ".*/\\.copy-unfinished\\.[^/]{6}"};

struct Cut {
  const char* name;
  const Moment* moment;
  const char* signal;
  const char* next;  // after a kill: "uninstall", or "install" (which completes the copy, then
                     // its uninstall)
  const char* said;  // what the run that takes it away says
};

void PrintTo(const Cut& c, std::ostream* out) { *out << c.name; }

class CutMomentTest : public ::testing::TestWithParam<Cut> {};

TEST_P(CutMomentTest, NothingOfTheCopyStays) {
  const Cut& cut = GetParam();
  Installation tree;
  const fs::path tmp = tree.root() / "tmp";
  fs::create_directory(tmp);
  const auto before = Contents(tree.root());
  const auto paths = Contents(tree.root(), false);
  auto env = tree.environment();
  env["TMPDIR"] = tmp.string();
  env["CVD_UNINSTALL_KEEP_SETTINGS"] = "no";
  std::string then = cut.moment->then;
  for (auto at = then.find("@BIN@"); at != std::string::npos; at = then.find("@BIN@"))
    then.replace(at, 5, tree.bin().string());
  for (auto at = then.find("@SIGNAL@"); at != std::string::npos; at = then.find("@SIGNAL@"))
    then.replace(at, 8, cut.signal);
  cvd::testing::TempDir shim;
  auto ran = CutRun(tree, shim, cut.moment->program, cut.moment->when, then, cut.signal, env);
  std::string said = ran.out + ran.err;
  ASSERT_NE(ran.exitCode, 0) << said;
  const std::string script = std::string(CVD_SOURCE_DIR) + "/scripts/install";
  if (std::string(cut.signal) == "KILL") {
    // The cut came where the moment is: what it leaves is there.
    const std::regex left(cut.moment->left);
    bool found = false;
    for (const auto& [path, text] : Contents(tree.root()))
      found = found || std::regex_match(path, left);
    ASSERT_TRUE(found) << cut.moment->left << " after the cut\n" << said;
    if (std::string(cut.next) == "install") {
      auto completed = tree.run(script,
                                {"--no-build", "--no-start", "--build", CVD_BUILD_DIR, "--prefix",
                                 tree.prefix().string()},
                                env);
      said = completed.out + completed.err;
      ASSERT_EQ(completed.exitCode, 0) << said;
    }
    auto removed = tree.run(
        script, {"--uninstall", "--build", CVD_BUILD_DIR, "--prefix", tree.prefix().string()}, env);
    said += removed.out + removed.err;
    // Where the cut came before anything was in the prefix, there is no installation to take.
    if (cut.moment != &kListing || std::string(cut.next) == "install") {
      EXPECT_EQ(removed.exitCode, 0) << said;
    }
  } else {
    EXPECT_NE(said.find(std::string("install: stopped by ") + cut.signal), std::string::npos)
        << said;
    EXPECT_EQ(said.find("cmake --install"), std::string::npos) << said;
  }
  EXPECT_NE(said.find(cut.said), std::string::npos) << said;
  // The paths that are there, or are gone, then every file's bytes.
  EXPECT_EQ(Differences(paths, Contents(tree.root(), false)), "") << said;
  EXPECT_TRUE(Contents(tree.root()) == before) << said;
}

INSTANTIATE_TEST_SUITE_P(
    Cut, CutMomentTest,
    ::testing::Values(
        Cut{"ListingKilledThenUninstalled", &kListing, "KILL", "uninstall", "a run cut short"},
        Cut{"ListingKilledThenInstalled", &kListing, "KILL", "install", "a run cut short"},
        Cut{"ListingStoppedByTerm", &kListing, "TERM", "", "nothing was written"},
        Cut{"ListingInterruptedWhileItRuns", &kListingRuns, "INT", "", "nothing was written"},
        Cut{"CopyInterruptedWhileItRuns", &kCopyRuns, "INT", "", "had added was taken away"},
        Cut{"StripKilledThenUninstalled", &kStrip, "KILL", "uninstall", "was cut short"},
        Cut{"StripKilledThenInstalled", &kStrip, "KILL", "install", "files installed"},
        Cut{"StripStoppedByInt", &kStrip, "INT", "", "had added was taken away"},
        Cut{"RecordRenameKilledThenUninstalled", &kRecordRename, "KILL", "uninstall",
            "was cut short"},
        Cut{"RecordRenameKilledThenInstalled", &kRecordRename, "KILL", "install",
            "files installed"},
        Cut{"RecordRenameStoppedByHup", &kRecordRename, "HUP", "", "had added was taken away"}),
    [](const auto& info) { return std::string(info.param.name); });

// Runs at once, each making its stage and sweeping those that runs cut short left, over and over
// for a few seconds: no sweep takes a stage that a run holds or is making, and each run finds
// its stage there, locked, until it takes it away.
constexpr const char* kStageRace = R"(
source "$0"
said=$(mktemp -p "$TMPDIR/..")
end=$((SECONDS + 4))
for _ in 1 2 3; do
  (while ((SECONDS < end)); do sweep_stages 2>>"$said"; done) &
  (while ((SECONDS < end)); do
    { make_stage && [ "$stage" -ef "/dev/fd/$stage_lock" ] && : >"$stage/listing"; } 2>>"$said" ||
      echo "lost $stage" >>"$said"
    [ -z "$stage" ] || remove_stage 2>>"$said"
  done) &
done
wait
cat "$said"
rm -f "$said"
)";

TEST(StageTest, RunsSweepingAtOnceTakeNoLiveStage) {
  cvd::testing::TempDir scratch;
  const fs::path tmp = scratch / "tmp";
  fs::create_directory(tmp);
  auto ran = RunProgram("/bin/bash",
                        {"-c", kStageRace, std::string(CVD_SOURCE_DIR) + "/scripts/install-stage"},
                        {{"TMPDIR", tmp.string()}});
  EXPECT_EQ(ran.exitCode, 0) << ran.err;
  EXPECT_EQ(ran.out, "");
  EXPECT_TRUE(fs::is_empty(tmp));
}

// A record someone else could have written, or one that names no folder of the copy, is not
// taken: nothing is removed.
TEST_F(CutCopyTest, AnUntrustedRecordRemovesNothing) {
  const fs::path record = tree_.prefix() / ".copy-unfinished";
  struct Forgery {
    const char* name;
    std::function<void()> make;
    const char* said;
  } forgeries[] = {
      {"writable by others",
       [&] { fs::permissions(record, fs::perms::others_write, fs::perm_options::add); },
       "may be written by others"},
      {"naming a folder beside the prefix",
       [&] {
         fs::permissions(record, fs::perms::others_write, fs::perm_options::remove);
         std::ofstream(record, std::ios::trunc)
             << "halcyra-copy-adds-1" << '\0' << tree_.odbc().string() << '\0';
       },
       "which holds no copy"},
      {"naming a file beside the prefix",
       [&] {
         std::ofstream(record, std::ios::trunc)
             << "halcyra-copy-adds-1" << '\0' << tree_.prefix().string() << '\0'
             << (tree_.odbc() / "odbc.ini").string() << '\0';
       },
       "which is not in"},
  };
  for (const auto& forgery : forgeries) {
    forgery.make();
    const auto cut = Contents(tree_.root());
    auto refused = tree_.uninstall();
    EXPECT_EQ(refused.exitCode, 1) << forgery.name << refused.out << refused.err;
    EXPECT_NE(refused.err.find(forgery.said), std::string::npos) << forgery.name << refused.err;
    EXPECT_EQ(Contents(tree_.root()), cut) << forgery.name;
  }
}

TEST(FailedStepTest, AnUninstallWithoutItsLibrarySaysHowToCompleteTheInstallation) {
  Installation tree;
  const auto before = Contents(tree.root());
  auto installed = tree.install();
  ASSERT_EQ(installed.exitCode, 0) << installed.out << installed.err;
  fs::remove_all(tree.lib());
  const auto cut = Contents(tree.root());
  auto refused = tree.uninstall("n");
  EXPECT_NE(refused.exitCode, 0) << refused.out << refused.err;
  const std::string said = refused.out + refused.err;
  EXPECT_NE(said.find("libKxsIns.so"), std::string::npos) << said;
  EXPECT_NE(said.find("install --prefix " + cvd::testing::ShellQuote(tree.prefix().string())),
            std::string::npos)
      << said;
  EXPECT_NE(said.find("nothing was removed"), std::string::npos) << said;
  EXPECT_EQ(Contents(tree.root()), cut) << said;

  auto completed = tree.install();
  ASSERT_EQ(completed.exitCode, 0) << completed.out << completed.err;
  auto removed = tree.uninstall("n");
  EXPECT_EQ(removed.exitCode, 0) << removed.out << removed.err;
  EXPECT_EQ(Contents(tree.root()), before) << removed.out << removed.err;
}

}  // namespace
}  // namespace cvd::install::testing
