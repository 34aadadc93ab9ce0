// What scripts/install writes to the registry goes with its uninstall, and only that: the
// machine's registry after an install and an uninstall reads as it did before, values that
// were there before the install (and that the install reads or writes too) included.
#include <gtest/gtest.h>

#include "tests/install/installation.h"

namespace cvd::install::testing {
namespace {

constexpr const char* kAppPaths =
    "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\IEXPLORE.EXE";
constexpr const char* kShellFolders =
    "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

struct MachineCase {
  const char* name;
  // Set before the install: a browser, the shell folders, another product of the maker.
  bool hasValuesOfItsOwn;
};

void PrintTo(const MachineCase& c, std::ostream* out) { *out << c.name; }

class InstalledRegistryTest : public ::testing::TestWithParam<MachineCase> {
 protected:
  ProgramResult reg(const std::vector<std::string>& args) const {
    return RunProgram(std::string(CVD_BUILD_DIR) + "/platform/reg/reg", args, tree_.environment());
  }
  std::string Machine() const {
    auto query = reg({"query", "HKLM", "/s"});
    EXPECT_EQ(query.exitCode, 0) << query.err;
    return query.out;
  }
  // The values of the machine's own that the case sets before the install.
  void SetMachineValues() const {
    if (!GetParam().hasValuesOfItsOwn) return;
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"add", kAppPaths, "/ve", "/d", "/usr/bin/firefox"},
             {"add", kShellFolders, "/v", "Common Programs", "/d", tree_.menu().string()},
             {"add", kShellFolders, "/v", "Common Startup", "/d", "/etc/xdg/autostart"},
             {"add", "HKLM\\SOFTWARE\\Halcyra\\Orrin", "/v", "Version", "/d", "2.1"}})
      ASSERT_EQ(reg(args).exitCode, 0);
  }

  Installation tree_;
};

TEST_P(InstalledRegistryTest, UninstallLeavesTheRegistryAsItWas) {
  SetMachineValues();
  const std::string before = Machine();

  auto installed = tree_.install();
  ASSERT_EQ(installed.exitCode, 0) << installed.out << installed.err;
  // An update installs over the installation: what it found is its own first install's.
  installed = tree_.install();
  ASSERT_EQ(installed.exitCode, 0) << installed.out << installed.err;
  ASSERT_NE(Machine().find("HKEY_LOCAL_MACHINE\\SOFTWARE\\Halcyra\\Marlowen\\Manager\n"),
            std::string::npos);
  auto removed = tree_.uninstall("n");
  ASSERT_EQ(removed.exitCode, 0) << removed.out << removed.err;

  EXPECT_EQ(Machine(), before);
}

// Another product of the suite installed after the trap manager counts itself in RefCount:
// the uninstall counts the trap manager out and takes its own keys, and leaves the suite's
// values that the set-up wrote, which that product now uses too.
TEST_P(InstalledRegistryTest, SuiteValuesStayWhileAnotherProductCountsOnThem) {
  SetMachineValues();
  auto installed = tree_.install();
  ASSERT_EQ(installed.exitCode, 0) << installed.out << installed.err;
  ASSERT_EQ(reg({"add", "HKLM\\SOFTWARE\\Halcyra\\Corvida", "/v", "RefCount", "/t", "REG_DWORD",
                 "/d", "2"})
                .exitCode,
            0);
  auto removed = tree_.uninstall("n");
  ASSERT_EQ(removed.exitCode, 0) << removed.out << removed.err;

  const std::string bin = tree_.bin().string();
  EXPECT_EQ(tree_.value("SOFTWARE\\Halcyra\\Corvida", "RefCount"), "1");
  EXPECT_EQ(tree_.value("SOFTWARE\\Halcyra\\Corvida", "LocalRootDir"), bin);
  EXPECT_EQ(tree_.value("SOFTWARE\\Halcyra\\Corvida", "DBPath"), tree_.state().string());
  EXPECT_EQ(tree_.value("SOFTWARE\\Halcyra\\cvdExplorer", "LocalRootDir"), bin);
  EXPECT_NE(tree_.value("SOFTWARE\\Halcyra\\CorvidaSupport", "Version"), "");
  const std::string machine = Machine();
  EXPECT_EQ(machine.find("Marlowen\\Manager"), std::string::npos) << machine;
  EXPECT_EQ(machine.find("Services\\KxReceiver"), std::string::npos) << machine;
  // The data source and the database stay with the suite.
  EXPECT_TRUE(fs::exists(tree_.state() / "cvddbv3.db"));
}

INSTANTIATE_TEST_SUITE_P(Machines, InstalledRegistryTest,
                         ::testing::Values(MachineCase{"Fresh", false},
                                           MachineCase{"WithValuesOfItsOwn", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace cvd::install::testing
