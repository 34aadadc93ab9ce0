// The data source cvddb as unixODBC finds it for the account that runs the receiver: the user's
// odbc.ini before the system's, names of either case, the first of two sections. The install's
// check of the name (install-check names) reads the files as odbcinst does, and refuses a file
// that holds another's; so root's own user-scope installation keeps a system-wide install from
// putting its receiver behind it.
#include <strings.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tests/install/installation.h"

namespace cvd::install::testing {
namespace {

using cvd::testing::FileText;
using cvd::testing::TempDir;

const std::string kOurs = "/st/cvddbv3.db";       // in this installation's state folder
const std::string kOther = "/other/cvddbv3.db";   // another installation's

std::string Section(const std::string& name, const std::string& key, const std::string& database) {
  return "[" + name + "]\nDriver = SQLite3\n" + key + " = " + database + "\n\n";
}

struct Shape {
  const char* name;
  std::string user, system;  // the user's and the system's odbc.ini
  bool foundInUser;          // unixODBC finds the data source in the user's file first
  std::string database;      // its Database there, as odbcinst shows it
  int exitCode;              // of the check
  bool namesUser;            // the check's first line names the user's file, else the system's
  std::string said;          // and says this of it
  const char* scope = "system";  // the install's
};

void PrintTo(const Shape& c, std::ostream* out) { *out << c.name; }

class NamesCheckTest : public ::testing::TestWithParam<Shape> {};

TEST_P(NamesCheckTest, ReadsTheFilesAsOdbcinstDoes) {
  const Shape& shape = GetParam();
  TempDir dir;
  fs::create_directories(dir / "sys");
  const fs::path userFile = dir / "user.ini";
  std::ofstream(userFile) << shape.user;
  std::ofstream(dir / "sys" / "odbc.ini") << shape.system;
  const std::map<std::string, std::string> env{{"ODBCINI", userFile.string()},
                                               {"ODBCSYSINI", (dir / "sys").string()}};

  // unixODBC's own reading: the user's file first, then the system's.
  auto found = RunProgram("/usr/bin/odbcinst", {"-q", "-s", "-n", "cvddb"}, env);
  if (shape.database.empty()) {
    // A section without entries: unixODBC lists it, and finds no entry in it.
    auto listed = RunProgram("/usr/bin/odbcinst", {"-q", "-s"}, env);
    EXPECT_NE(listed.out.find("[CVDDB]\n"), std::string::npos) << listed.out;
  } else {
    ASSERT_EQ(found.exitCode, 0) << found.out << found.err;
    auto user = RunProgram("/usr/bin/odbcinst", {"-q", "-s", "-n", "cvddb", "-h"}, env);
    EXPECT_EQ(user.out == found.out, shape.foundInUser) << user.out;
  }
  std::string database;
  std::istringstream lines(found.out);
  for (std::string line; std::getline(lines, line);)
    if (strncasecmp(line.c_str(), "database=", 9) == 0) database = line.substr(9);
  EXPECT_EQ(database, shape.database) << found.out;

  auto checked = RunProgram(std::string(CVD_BUILD_DIR) + "/packaging/install-check",
                            {"names", (dir / "p").string(), "/st", "cvddb", shape.scope}, env);
  EXPECT_EQ(checked.exitCode, shape.exitCode) << checked.out << checked.err;
  if (shape.exitCode == 0) return;
  const fs::path named = shape.namesUser ? userFile : dir / "sys" / "odbc.ini";
  EXPECT_EQ(checked.out.substr(0, checked.out.find('\n')),
            "the data source cvddb in " + named.string() + ": " + shape.said)
      << checked.out;
}

const std::string kOtherHolder =
    "the installation's whose state folder is /other (its Database is " + kOther + ")";

const std::string kOtherCase = "another program's, as [CVDDB] (unixODBC ignores the case of names)";

INSTANTIATE_TEST_SUITE_P(
    Shapes, NamesCheckTest,
    ::testing::Values(
        Shape{"OursInTheSystemFile", "", Section("cvddb", "Database", kOurs), false, kOurs, 0,
              false, ""},
        // Root's own user-scope installation: its entry comes first for the receiver.
        Shape{"UsersFileBeforeOurs", Section("cvddb", "Database", kOther),
              Section("cvddb", "Database", kOurs), true, kOther, 1, true, kOtherHolder},
        // A system-wide install would write over another installation's.
        Shape{"OursBeforeAnothers", Section("cvddb", "Database", kOurs),
              Section("cvddb", "Database", kOther), true, kOurs, 1, false, kOtherHolder},
        // A user-scope install whose odbc.ini ODBCINI names (run-main's): only the programs
        // given that setting, its own, read the file, so the system's entry stays the other
        // installation's for everyone else.
        Shape{"UserScopeInItsOwnFileBeforeAnothers", Section("cvddb", "Database", kOurs),
              Section("cvddb", "Database", kOther), true, kOurs, 0, false, "", "user"},
        Shape{"UserScopeBehindAnothersInItsOwnFile", Section("cvddb", "Database", kOther),
              Section("cvddb", "Database", kOurs), true, kOther, 1, true, kOtherHolder, "user"},
        Shape{"KeyOfAnotherCase", "", Section("cvddb", "DATABASE", kOther), false, kOther, 1,
              false, kOtherHolder},
        Shape{"SectionOfAnotherCase", Section("CVDDB", "Database", kOurs),
              Section("cvddb", "Database", kOurs), true, kOurs, 1, true, kOtherCase},
        Shape{"EmptySectionOfAnotherCase", "", "[CVDDB]\n", false, "", 1, false, kOtherCase},
        Shape{"TwoSectionsTheFirstCounts", "",
              Section("cvddb", "Database", kOther) + Section("cvddb", "Database", kOurs), false,
              kOther, 1, false, kOtherHolder}),
    [](const auto& info) { return std::string(info.param.name); });

// Root's own installation for itself (--scope user, its data source in /root/.odbc.ini, where
// unixODBC looks without ODBCINI), then a system-wide one: the receiver of the second, which runs
// as root, would reach the first's database. The second install refuses, naming the file and
// the first installation, and writes nothing.
TEST(RootsUserInstallation, KeepsASystemInstallFromGoingBehindIt) {
  if (geteuid() != 0) GTEST_SKIP() << "installs as root";
  Installation first(Installation::UserOdbc::Home);
  auto installed = first.install({"--scope", "user"});
  ASSERT_EQ(installed.exitCode, 0) << installed.out << installed.err;
  ASSERT_NE(FileText(first.userOdbcIni()).find("[cvddb]"), std::string::npos);

  Installation second;
  auto env = second.environment();
  env.erase("ODBCINI");
  const auto before = Snapshot(second.root());
  const auto firstBefore = Snapshot(first.root());
  // Run where the first's home is root's, as its receiver runs.
  auto refused = first.run("/usr/bin/env",
                           {"-u", "ODBCINI", std::string(CVD_SOURCE_DIR) + "/scripts/install",
                            "--no-build", "--no-start", "--build", CVD_BUILD_DIR, "--prefix",
                            second.prefix().string()},
                           env);
  const std::string said = refused.out + refused.err;
  EXPECT_EQ(refused.exitCode, 1) << said;
  const passwd* root = getpwuid(0);
  const std::string rootsFile = std::string(root != nullptr ? root->pw_dir : "/root") + "/.odbc.ini";
  EXPECT_NE(said.find("the data source cvddb in " + rootsFile +
                      ": the installation's whose state folder is " + first.state().string()),
            std::string::npos)
      << said;
  EXPECT_NE(said.find("nothing was written"), std::string::npos) << said;
  EXPECT_EQ(Differences(before, Snapshot(second.root())), "") << said;
  EXPECT_EQ(Differences(firstBefore, Snapshot(first.root())), "") << said;
}

}  // namespace
}  // namespace cvd::install::testing
