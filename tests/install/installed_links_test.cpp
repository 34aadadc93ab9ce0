// A member of the administrators' group (nobody, the group nogroup) puts a link at a name in
// the state folder or the program folder, which the group writes, where root's next run
// writes: root's run refuses it, and nothing where the link leads is written, made or removed.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "tests/install/installation.h"

namespace cvd::install::testing {
namespace {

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
  std::string command = GetParam().command;
  for (const auto& [name, path] : {std::pair{std::string("STATE"), tree_.state()},
                                   std::pair{std::string("BIN"), tree_.bin()},
                                   std::pair{std::string("VICTIMS"), victims()}})
    for (std::size_t at; (at = command.find(name)) != std::string::npos;)
      command.replace(at, name.size(), "'" + path.string() + "'");
  auto planted = RunProgram("/usr/bin/setpriv",
                            {"--reuid=" + std::to_string(member_.uid),
                             "--regid=" + std::to_string(member_.gid), "--clear-groups", "/bin/sh",
                             "-c", command});
  ASSERT_EQ(planted.exitCode, 0) << command << ": " << planted.err;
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

}  // namespace
}  // namespace cvd::install::testing
