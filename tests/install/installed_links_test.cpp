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
      command.replace(at, name.size(), cvd::testing::ShellQuote(path.string()));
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


// An outsider (nobody, no administrator) on root's path: while root's new install lists what it
// will copy, the outsider puts a link of its own to a folder of root's in root's folder with the
// sticky bit (as /tmp), where the install makes the prefix, a folder above the state folder or
// the unit folder (and could point it at its own folder once the install ran); a unit folder
// named through a link of root's and ".." reaches the outsider's folder; a default ACL gives the
// outsider write on what the install makes in the prefix or above the state folder. Root's
// install refuses each, naming the folder, and writes nothing where the link leads.
struct OutsidersPath {
  const char* name;
  const char* setting;    // --prefix or a variable, and its value (ROOT the scratch folder)
  const char* value;
  const char* before;     // what root makes first (a shell command); NOBODY is the outsider
  const char* acl;        // a folder given the outsider's write by its default ACL, or ""
  const char* meanwhile;  // what the outsider does while the install lists its copy, or ""
  const char* refused;    // what the install says
};

void PrintTo(const OutsidersPath& c, std::ostream* out) { *out << c.name; }

class OutsidersPathTest : public ::testing::TestWithParam<OutsidersPath> {};

TEST_P(OutsidersPathTest, RootsInstallRefusesIt) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another account";
  auto account = Nobody();
  if (!account) GTEST_SKIP() << "no account nobody";
  const Account outsider = *account;
  Installation tree;
  tree.openToEveryone();
  const fs::path root = tree.root();
  auto placed = [&](std::string text) {
    for (const auto& [name, value] : {std::pair<std::string, std::string>{"ROOT", root.string()},
                                      {"NOBODY", std::to_string(outsider.uid)}})
      for (std::size_t at; (at = text.find(name)) != std::string::npos;)
        text.replace(at, name.size(), value);
    return text;
  };
  // Root's own folder, where the outsider's links lead.
  const fs::path roots = root / "roots";
  fs::create_directory(roots);
  fs::create_directory(root / "tmp");
  fs::permissions(root / "tmp", static_cast<fs::perms>(01777));
  ASSERT_EQ(RunProgram("/bin/sh", {"-ec", placed(GetParam().before)}).exitCode, 0);
  if (*GetParam().acl != '\0')
    NamedAcl(root / GetParam().acl, kAclUser, outsider.uid, 7, 7, "system.posix_acl_default");

  // The outsider's step, from a cmake in front of the real one, when the install lists its copy.
  cvd::testing::TempDir shim;
  std::ofstream(shim / "cmake")
      << "#!/bin/sh\nif [ -n \"$DESTDIR\" ] && [ -n " << cvd::testing::ShellQuote(GetParam().meanwhile)
      << " ]; then\n  /usr/bin/setpriv --reuid=" << outsider.uid << " --regid=" << outsider.gid
      << " --clear-groups /bin/sh -c " << cvd::testing::ShellQuote(placed(GetParam().meanwhile))
      << " || exit 1\nfi\nexec /usr/bin/cmake \"$@\"\n";
  fs::permissions(shim / "cmake", fs::perms::owner_all);
  auto env = tree.environment();
  const char* path = std::getenv("PATH");
  env["PATH"] = shim.path().string() + ":" + (path != nullptr ? path : "/usr/bin:/bin");
  std::string prefix = tree.prefix().string();
  if (std::string(GetParam().setting) == "--prefix")
    prefix = placed(GetParam().value);
  else
    env[GetParam().setting] = placed(GetParam().value);
  const auto before = Snapshot(roots);

  auto ran = RunProgram(std::string(CVD_SOURCE_DIR) + "/scripts/install",
                        {"--no-build", "--no-start", "--build", CVD_BUILD_DIR, "--prefix", prefix},
                        env);
  const std::string said = ran.out + ran.err;
  EXPECT_NE(ran.exitCode, 0) << said;
  EXPECT_NE(said.find(placed(GetParam().refused)), std::string::npos) << said;
  EXPECT_EQ(Differences(before, Snapshot(roots)), "") << said;
}

INSTANTIATE_TEST_SUITE_P(
    Outsiders, OutsidersPathTest,
    ::testing::Values(
        OutsidersPath{"LinkMadeMeanwhileAtThePrefix", "--prefix", "ROOT/tmp/newx", "true", "",
                      "ln -s ROOT/roots ROOT/tmp/newx",
                      "ROOT/tmp/newx is a link that belongs to nobody"},
        OutsidersPath{"LinkMadeMeanwhileAboveTheStateFolder", "CVD_ROOT", "ROOT/tmp/a/cvd", "true",
                      "", "ln -s ROOT/roots ROOT/tmp/a",
                      "ROOT/tmp/a is a link that belongs to nobody"},
        OutsidersPath{"LinkMadeMeanwhileAtTheUnitFolder", "CVD_UNIT_DIR", "ROOT/tmp/u", "true", "",
                      "ln -s ROOT/roots ROOT/tmp/u", "ROOT/tmp/u is a link that belongs to nobody"},
        OutsidersPath{"DotDotAfterALinkInTheUnitFolder", "CVD_UNIT_DIR", "ROOT/srv/r/l/../units",
                      "mkdir -p ROOT/srv/r/units ROOT/theirs/x && chown NOBODY ROOT/theirs && "
                      "ln -s ROOT/theirs/x ROOT/srv/r/l",
                      "", "", "ROOT/theirs belongs to nobody"},
        OutsidersPath{"DefaultAclOnThePrefix", "--prefix", "ROOT/roots/px", "mkdir ROOT/roots/px",
                      "roots/px", "", "may be written by nobody"},
        OutsidersPath{"DefaultAclAboveTheStateFolder", "CVD_ROOT", "ROOT/sa/cvd", "mkdir ROOT/sa",
                      "sa", "", "ROOT/sa may be written by nobody (its default ACL)"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace cvd::install::testing
