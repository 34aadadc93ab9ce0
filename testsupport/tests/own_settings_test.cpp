// A test program takes none of its caller's settings: run with every one of them exported (an
// installation's CVD_ROOT and ODBCINI, as run-main tells its user to export them), and with
// those of the libraries and peers the tests use (libpq's, net-snmp's, unixODBC's) and the
// desktop's, its case finds none of them.
#include "testsupport/own_settings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "testsupport/run_program.h"

extern char** environ;

namespace cvd::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr char kCallers[] = "/nonexistent/callers/";

TEST(OwnSettingsTest, NoneOfTheCallersSettingsReachesTheCase) {
  // The one that is set is the program's own runtime folder.
  EXPECT_THAT(CallersSettingsSet(), ElementsAre("XDG_RUNTIME_DIR"));
  for (char** entry = environ; *entry != nullptr; ++entry)
    EXPECT_THAT(*entry, Not(HasSubstr(kCallers)));
}

TEST(OwnSettingsTest, AProgramRunWithTheCallersSettingsTakesNone) {
  std::map<std::string, std::string> exported;
  for (std::string name : CallersSettings()) {
    if (name.ends_with('*')) name.replace(name.size() - 1, 1, "CALLERS");
    exported[name] = kCallers + name;
  }
  ASSERT_GT(exported.size(), 10u);
  for (const char* name : {"PGHOST", "PGPASSWORD", "PGSERVICEFILE", "PGSSLMODE", "SNMPCONFPATH",
                           "SNMP_PERSISTENT_DIR", "MIBS", "MIBDIRS", "ODBCINI", "ODBCINSTINI",
                           "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"})
    exported[name] = kCallers + std::string(name);
  auto run = RunProgram(std::filesystem::read_symlink("/proc/self/exe").string(),
                        {"--gtest_filter=OwnSettingsTest.NoneOfTheCallersSettingsReachesTheCase"},
                        exported);
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_THAT(run.out, HasSubstr("[  PASSED  ] 1 test"));
}

}  // namespace
}  // namespace cvd::testing
