// The consoles' launchers over an installation, with the registry values scripts/install
// wrote: the trap console's Tools > Mib Compiler, Help > Support and Help > Contents, the suite
// console's Tools > Corvida Explorer (both attempts), Help > Support and Help > Contents, and
// the explorer's Support tool start the programs and pages of the installed program folder.
// The windows run these same commands (their own tests drive the menus); a recording launcher
// takes the command lines.
#include <gtest/gtest.h>
#include <unistd.h>

#include "console/shell/main_commands.h"
#include "suite/console/help_logic.h"
#include "suite/console/launch_logic.h"
#include "suite/console/startup_logic.h"
#include "suite/explorer/explorer_logic.h"
#include "suite/explorer/tests/fake_inventory.h"
#include "tests/install/installation.h"
#include "ui/doubles/recording_launcher.h"
#include "ui/doubles/recording_prompt.h"

namespace cvd::install::testing {
namespace {

using Commands = std::vector<std::vector<std::string>>;

class InstalledLaunchersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto installed = tree_.install();
    ASSERT_EQ(installed.exitCode, 0) << installed.out << installed.err;
  }

  Commands Started() const {
    Commands commands;
    for (const auto& launch : launcher_.launches()) commands.push_back(launch.argv);
    return commands;
  }
  // Each command starts a program of the installed folder, or opens one of its pages.
  void ExpectInstalled(const Commands& commands) const {
    for (const auto& argv : commands) {
      ASSERT_FALSE(argv.empty());
      const bool page = argv[0] == "xdg-open";
      const fs::path file = page ? argv.at(1) : argv[0];
      EXPECT_EQ(file.parent_path(), tree_.bin()) << file;
      EXPECT_TRUE(fs::is_regular_file(file)) << file;
      if (!page) {
        EXPECT_EQ(access(file.c_str(), X_OK), 0) << file;
      }
    }
  }

  Installation tree_;
  ui::testing::RecordingLauncher launcher_;
  ui::testing::RecordingPrompt prompt_;
};

TEST_F(InstalledLaunchersTest, TrapConsoleStartsTheMibCompilerSupportCentreAndHelp) {
  const fs::path install = tree_.value("SOFTWARE\\Halcyra\\Marlowen\\Manager", "KxInstallPath");
  ASSERT_EQ(install, tree_.bin());
  EXPECT_TRUE(console::StartMibCompiler(launcher_, prompt_, install));
  EXPECT_TRUE(console::StartSupport(launcher_, prompt_, tree_.registry(), install));
  EXPECT_TRUE(console::ShowHelpContents(launcher_, prompt_, install / console::kHelpPage, false));
  const std::string bin = tree_.bin().string();
  EXPECT_EQ(Started(), (Commands{{bin + "/oidscope"},
                                 {bin + "/cvdSupport"},
                                 {"xdg-open", bin + "/kxconsole-help.html"}}));
  ExpectInstalled(Started());
  EXPECT_TRUE(prompt_.shown.empty());
}

TEST_F(InstalledLaunchersTest, SuiteConsoleAndExplorerStartTheExplorerSupportCentreAndHelp) {
  const fs::path root = tree_.value("SOFTWARE\\Halcyra\\Corvida", "LocalRootDir");
  ASSERT_EQ(root, tree_.bin());
  suite::SiblingProducts products = suite::DetectSiblingProducts(tree_.registry(), root);
  EXPECT_TRUE(suite::LaunchExplorer(launcher_, prompt_, products.explorer));
  // The second attempt, with no explorer found at start-up: the console works in its install
  // folder, where the program search finds the explorer.
  {
    cvd::testing::ScopedCurrentPath working(root);
    EXPECT_TRUE(suite::LaunchExplorer(launcher_, prompt_, {}));
  }
  suite::StartSupportCentre(tree_.registry(), launcher_, prompt_);
  EXPECT_TRUE(suite::ShowHelpContents(launcher_, prompt_, root / suite::kHelpFile));
  // The explorer's Support tool, the explorer working in its own folder.
  {
    cvd::testing::ScopedCurrentPath working(fs::temp_directory_path());
    explorer::testing::FakeInventory inventory;
    explorer::ExplorerLogic explorer(
        inventory, tree_.registry(), prompt_, launcher_, [](const std::string&) { return 0; },
        "support@example.org");
    ASSERT_TRUE(explorer.start());
    EXPECT_EQ(fs::current_path(), tree_.value("SOFTWARE\\Halcyra\\cvdExplorer", "LocalRootDir"));
    explorer.support();
  }
  const std::string bin = tree_.bin().string();
  EXPECT_EQ(Started(), (Commands{{bin + "/cvdExplorer"},
                                 {bin + "/cvdExplorer"},
                                 {bin + "/cvdSupport"},
                                 {"xdg-open", bin + "/cvdHelp.htm"},
                                 {bin + "/cvdSupport"}}));
  ExpectInstalled(Started());
  EXPECT_TRUE(prompt_.shown.empty());
}

}  // namespace
}  // namespace cvd::install::testing
