// A test program takes none of its caller's settings: run with every one of them exported (an
// installation's CVD_ROOT and ODBCINI, as run-main tells its user to export them), its case
// finds none of them.
#include "testsupport/own_settings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "testsupport/run_program.h"

namespace cvd::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;

TEST(OwnSettingsTest, NoneOfTheCallersSettingsReachesTheCase) {
  EXPECT_THAT(CallersSettingsSet(), IsEmpty());
}

TEST(OwnSettingsTest, AProgramRunWithTheCallersSettingsTakesNone) {
  std::map<std::string, std::string> exported;
  for (std::string name : CallersSettings()) {
    if (name.ends_with('*')) name.replace(name.size() - 1, 1, "DATA_DIRS");
    exported[name] = "/nonexistent/callers/" + name;
  }
  ASSERT_GT(exported.size(), 10u);
  auto run = RunProgram(std::filesystem::read_symlink("/proc/self/exe").string(),
                        {"--gtest_filter=OwnSettingsTest.NoneOfTheCallersSettingsReachesTheCase"},
                        exported);
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_THAT(run.out, HasSubstr("[  PASSED  ] 1 test"));
}

}  // namespace
}  // namespace cvd::testing
