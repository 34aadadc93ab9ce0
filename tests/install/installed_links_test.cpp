// A member of the administrators' group (nobody, the group nogroup) puts a link at a name in
// the state folder or the program folder, which the group writes, where root's next run
// writes: root's run refuses it, and nothing where the link leads is written, made or removed.
// Or the member replaces a program there: root's install and uninstall do not run it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "tests/install/installation.h"

namespace cvd::install::testing {
namespace {

// Runs `command` with /bin/sh as the member, each placeholder of `folders` in it standing for
// its folder.
ProgramResult RunAsMember(const Account& member, std::string command,
                          const std::map<std::string, fs::path>& folders) {
  for (const auto& [name, path] : folders)
    for (std::size_t at; (at = command.find(name)) != std::string::npos;)
      command.replace(at, name.size(), "'" + path.string() + "'");
  auto run = RunProgram("/usr/bin/setpriv", {"--reuid=" + std::to_string(member.uid),
                                             "--regid=" + std::to_string(member.gid),
                                             "--clear-groups", "/bin/sh", "-c", command});
  EXPECT_EQ(run.exitCode, 0) << command << ": " << run.err;
  return run;
}

struct PlantedLink {
  const char* name;
  // Run by the member in the scratch folder: STATE, BIN and VICTIMS stand for those folders.
  const char* command;
  // What root runs then: "update", or "start" (kxsc start KxReceiver, then the uninstall).
  const char* run;
  const char* refusal;  // what root's run says
};

void PrintTo(const PlantedLink& c, std::ostream* out) { *out << c.name; }

class PlantedLinkTest : public MemberInstallationTest,
                        public ::testing::WithParamInterface<PlantedLink> {
 protected:
  void SetUp() override {
    MemberInstallationTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // Root's own files outside the suite: an empty file (as SQLite takes for a new database),
    // and a folder laid out as a service's run state.
    fs::create_directories(victims() / "KxReceiver");
    std::ofstream(victims() / "empty");
    for (const char* name : {"status", "launch", "arguments"})
      std::ofstream(victims() / "KxReceiver" / name) << "root's own\n";
    fs::permissions(victims(), fs::perms::owner_all | fs::perms::others_exec);
  }

  fs::path victims() const { return tree_.root() / "victims"; }
};

TEST_P(PlantedLinkTest, RootsRunRefusesItAndWritesNothingWhereItLeads) {
  ASSERT_EQ(RunAsMember(member_, GetParam().command,
                        {{"STATE", tree_.state()}, {"BIN", tree_.bin()}, {"VICTIMS", victims()}})
                .exitCode,
            0);
  const auto before = Snapshot(victims());

  std::string said;
  if (std::string(GetParam().run) == "update") {
    auto updated = install();
    said = updated.out + updated.err;
    EXPECT_NE(updated.exitCode, 0) << said;
  } else {
    auto started = tree_.program("kxsc", {"start", "KxReceiver"});
    said = started.out + started.err;
    EXPECT_NE(started.exitCode, 0) << said;
    auto removed = tree_.uninstall("n");
    said += removed.out + removed.err;
  }
  EXPECT_NE(said.find(GetParam().refusal), std::string::npos) << said;
  // What root's run had begun it took back: no record of a copy cut short stays.
  EXPECT_FALSE(fs::exists(fs::symlink_status(tree_.prefix() / ".copy-unfinished"))) << said;
  std::cout << "root's files changed:\n" << Differences(before, Snapshot(victims()));
  EXPECT_EQ(Differences(before, Snapshot(victims())), "");
}

INSTANTIATE_TEST_SUITE_P(
    Members, PlantedLinkTest,
    ::testing::Values(
        // The registry store, a link to root's empty file.
        PlantedLink{"RegistryStore",
                    "cd STATE && mv registry.db registry.db.mine && ln -s VICTIMS/empty registry.db",
                    "update", "is no file of one name"},
        // The event database, a link to root's empty file.
        PlantedLink{"EventDatabase",
                    "cd STATE && mv cvddbv3.db cvddbv3.db.mine && ln -s VICTIMS/empty cvddbv3.db",
                    "update", "is no file of one name"},
        // The receiver's settings gone, a link that leads nowhere in their place.
        PlantedLink{"ReceiverSettings", "cd BIN && rm trapsink.ini && ln -s VICTIMS/new trapsink.ini",
                    "update", "trapsink.ini: File exists"},
        // The services' run state, a link to root's folder.
        PlantedLink{"RunState", "cd STATE && (mv services services.mine || true) && ln -s VICTIMS services",
                    "start", "Access is denied"}),
    [](const auto& info) { return std::string(info.param.name); });

// A member replaces a program in P/bin, which the group writes, with one of their own: root's
// update and uninstall run the build's programs, not that one, which root never runs.
struct ReplacedProgram {
  const char* label;
  const char* name;
  const char* run;  // "update" or "uninstall"
};

void PrintTo(const ReplacedProgram& c, std::ostream* out) { *out << c.label; }

class ReplacedProgramTest : public MemberInstallationTest,
                            public ::testing::WithParamInterface<ReplacedProgram> {};

TEST_P(ReplacedProgramTest, RootsRunDoesNotRunIt) {
  const fs::path mark = tree_.root() / "ran";
  ASSERT_EQ(RunAsMember(member_,
                        "cd BIN && rm -f NAME && printf '#!/bin/sh\\necho \"$0 $*\" >>\"%s\"\\n' "
                        "MARK >NAME && chmod 755 NAME",
                        {{"BIN", tree_.bin()}, {"NAME", GetParam().name}, {"MARK", mark}})
                .exitCode,
            0);

  auto ran = std::string(GetParam().run) == "update" ? install() : tree_.uninstall("n");
  EXPECT_EQ(ran.exitCode, 0) << ran.out << ran.err;
  EXPECT_FALSE(fs::exists(mark)) << cvd::testing::FileText(mark);
}

INSTANTIATE_TEST_SUITE_P(Members, ReplacedProgramTest,
                         ::testing::Values(ReplacedProgram{"ServiceManager", "kxsc", "update"},
                                           ReplacedProgram{"RegistryTool", "reg", "update"},
                                           ReplacedProgram{"Uninstall", "halcyra-uninstall",
                                                           "uninstall"}),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace cvd::install::testing
