// Root's updates and uninstalls while a member of the administrators' group (nobody, the group
// nogroup) races them in the state folder, which the group may write: a link put in place of
// each new store, a store's journal swapped with a link over and over, a suite folder swapped
// with a link to another folder during "remove", and the records folder swapped for the
// member's own after a record's check. Root's files outside the suite, and the state folder's
// owner and mode, stay as they were.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <fstream>
#include <memory>

#include "tests/install/installation.h"
#include "testsupport/background_program.h"
#include "testsupport/machine_processes.h"

namespace cvd::install::testing {
namespace {

using cvd::testing::BackgroundProgram;
using cvd::testing::FileText;

// Rounds of root's update, "remove" and new install: five where each run races the member afresh
// (whether the racer meets it is a matter of timing); two where what the member leaves decides
// every run after it (the second round runs over it, and the rounds after it repeat the second).
constexpr int kCycles = 5;
constexpr int kCyclesOverWhatIsLeft = 2;
constexpr int kVictims = 16;

class InstalledRaceTest : public MemberInstallationTest {
 protected:
  void SetUp() override {
    MemberInstallationTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    auto reaches =
        RunProgram("/usr/bin/setpriv", {"--reuid=" + std::to_string(member_.uid),
                                        "--regid=" + std::to_string(member_.gid), "--clear-groups",
                                        "/usr/bin/test", "-x", Racer()});
    if (reaches.exitCode != 0) GTEST_SKIP() << "nobody cannot run the build's programs";
    // Files of root's alone, outside every folder of the suite: one for links to lead to, and
    // a folder of empty ones (as the suite's lock files are) for a link to a folder.
    std::ofstream(secret()) << "root's own\n";
    fs::permissions(secret(), fs::perms::owner_read | fs::perms::owner_write);
    fs::create_directory(other());
    for (int i = 0; i < kVictims; ++i) {
      std::ofstream(other() / ("empty" + std::to_string(i)));
      fs::permissions(other() / ("empty" + std::to_string(i)), fs::perms::owner_read);
    }
  }
  void TearDown() override {
    racers_.clear();
    for (pid_t pid : cvd::testing::ProcessesWithEnvironment("CVD_ROOT=" + tree_.state().string()))
      kill(pid, SIGKILL);
  }

  static std::string Racer() { return std::string(CVD_BUILD_DIR) + "/tests/install/install_racer"; }
  fs::path secret() const { return tree_.root() / "secret"; }
  fs::path other() const { return tree_.root() / "other"; }

  // A racer started as the member, running until the test ends.
  void race(const std::vector<std::string>& args) {
    std::vector<std::string> command{"/usr/bin/setpriv", "--reuid=" + std::to_string(member_.uid),
                                     "--regid=" + std::to_string(member_.gid), "--clear-groups",
                                     Racer()};
    command.insert(command.end(), args.begin(), args.end());
    racers_.push_back(std::make_unique<BackgroundProgram>(
        command, tree_.root() / ("racer-" + args.front() + ".log")));
  }

  // Root's files the racers aim at: owner, group, mode and text of each file, owner, group and
  // mode of the state folder.
  std::map<std::string, std::string> RootsFiles() const {
    std::map<std::string, std::string> files;
    auto note = [&](const fs::path& path, bool withText) {
      struct stat info {};
      if (lstat(path.c_str(), &info) != 0) {
        files[path] = "(none)";
        return;
      }
      std::ostringstream line;
      line << info.st_uid << ':' << info.st_gid << ' ' << std::oct << (info.st_mode & 07777);
      if (withText) line << " \"" << FileText(path) << '"';
      files[path] = line.str();
    };
    note(secret(), true);
    for (int i = 0; i < kVictims; ++i) note(other() / ("empty" + std::to_string(i)), true);
    note(tree_.state(), false);
    return files;
  }

  std::vector<std::unique_ptr<BackgroundProgram>> racers_;
};

// What the member does, as install_racer's arguments (STATE the state folder, SECRET, EMPTY,
// OTHER and FORGED the fixture's files).
struct Race {
  const char* name;
  std::vector<const char*> args;
  // Whether runs of each kind complete while it races; else what the member leaves (a link at
  // a store's name, its own records folder) makes root's runs stop, and that some did is
  // checked.
  bool completes;
};

void PrintTo(const Race& c, std::ostream* out) { *out << c.name; }

class RaceTest : public InstalledRaceTest, public ::testing::WithParamInterface<Race> {};

// Root's update, "remove" and new install, a few times over, with the member racing: root's
// files are as they were. A run may stop (a member can make SQLite refuse the database by a
// link at its journal's name), but where the member leaves nothing that refuses them for good,
// runs of each kind complete.
TEST_P(RaceTest, RootsFilesStayAsTheyWere) {
  const std::string state = tree_.state().string();
  // The member's records folder, with a copy of the state folder's record that gives it the
  // mode and owners the member wants, and a file of the member's, which keeps the folder.
  const fs::path forged = tree_.state() / ".forged";
  auto wrote = RunProgram(
      "/usr/bin/setpriv",
      {"--reuid=" + std::to_string(member_.uid), "--regid=" + std::to_string(member_.gid),
       "--clear-groups", "/bin/sh", "-c",
       "mkdir \"$3\" && printf '%s/\\nmode 777 %s %s\\n' \"$0\" \"$1\" \"$2\" "
       ">\"$3/setup-state.txt\" && echo mine >\"$0/notes.txt\"",
       state, std::to_string(member_.uid), std::to_string(member_.gid), forged.string()});
  ASSERT_EQ(wrote.exitCode, 0) << wrote.err;
  const auto before = RootsFiles();

  std::vector<std::string> args;
  for (std::string arg : GetParam().args) {
    const std::map<std::string, std::string> named{{"STATE", state},
                                                   {"SECRET", secret().string()},
                                                   {"EMPTY", (other() / "empty0").string()},
                                                   {"OTHER", other().string()},
                                                   {"FORGED", forged.string()}};
    args.push_back(named.count(arg) ? named.at(arg) : arg);
  }
  race(args);
  std::string runs;
  std::map<std::string, int> completed;
  const int cycles = GetParam().completes ? kCycles : kCyclesOverWhatIsLeft;
  for (int cycle = 0; cycle < cycles; ++cycle) {
    auto updated = install();
    auto removed = tree_.uninstall("n");
    auto installed = install();
    for (const auto& [what, ran] : {std::pair{"update", &updated}, std::pair{"remove", &removed},
                                    std::pair{"install", &installed}}) {
      runs += "cycle " + std::to_string(cycle) + " " + what + ": exit " +
              std::to_string(ran->exitCode) + "\n";
      if (ran->exitCode == 0)
        ++completed[what];
      else
        runs += ran->out + ran->err;
    }
  }
  racers_.clear();
  const auto after = RootsFiles();
  std::cout << runs << "root's files changed:\n" << Differences(before, after);
  EXPECT_EQ(Differences(before, after), "");
  if (GetParam().completes) {
    for (const char* what : {"update", "remove", "install"})
      EXPECT_GT(completed[what], 0) << what << "\n" << runs;
  } else {
    // The member did leave it: root's runs stopped.
    EXPECT_LT(completed["update"] + completed["remove"] + completed["install"], 3 * cycles)
        << runs;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Members, RaceTest,
    ::testing::Values(
        // A link to root's empty file in place of each new store, as soon as it is made: the
        // registry store, the event database.
        Race{"link_registry", {"link", "STATE", "EMPTY", "registry.db"}, false},
        Race{"link_database", {"link", "STATE", "EMPTY", "cvddbv3.db"}, false},
        // The event database's journal, a file and a link by turns.
        Race{"exchange", {"exchange", "STATE", "cvddbv3.db-journal", "SECRET"}, true},
        // The radio collector's lock folder, a folder and a link to another by turns.
        Race{"flip", {"flip", "STATE", "locks", "OTHER"}, true},
        // The records folder, swapped for the member's once the state folder's record in it
        // was checked.
        Race{"swap", {"swap", "STATE", "setup-state.txt", "FORGED"}, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace cvd::install::testing
