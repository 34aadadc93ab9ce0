// The explorer's logic on a scripted inventory: start-up, the tree, what a click on a node
// lists and says, the opening of a share and the tools it starts.
#include "suite/explorer/explorer_logic.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "suite/common/computer_name.h"
#include "suite/explorer/system_type.h"
#include "suite/explorer/tests/fake_inventory.h"
#include "testsupport/temp_dir.h"
#include "testsupport/wait_for.h"
#include "ui/doubles/recording_launcher.h"
#include "ui/doubles/scripted_prompt.h"
#include "ui/doubles/stub_opener.h"
#include "ui/doubles/temp_registry.h"

namespace cvd::explorer {
namespace {

using reg::Hive;
using reg::Value;
using ui::Icon;

class ExplorerLogicTest : public ::testing::Test {
 protected:
  ExplorerLogicTest() {
    inventory_.network = std::vector<DomainComputers>{{"WORKGROUP", {"FILES", "", "DESK1", "here"}},
                                                      {"", {"LOST"}},
                                                      {"LAB", {"OLDBOX", "GHOST"}}};
    inventory_.shareLists["FILES"] = {{"Docs", -1, "/srv/docs"}, {"Reports", 10, "/srv/reports"}};
    inventory_.types = {{"FILES", 7}, {"DESK1", 10}, {"OLDBOX", 3}};
  }
  ~ExplorerLogicTest() override { chdir(cwd_.c_str()); }

  void put(const char* key, const char* name, const std::string& value) {
    ASSERT_TRUE(registry_.set(Hive::LocalMachine, key, name, Value::String(value)));
  }
  void loaded() {
    logic_.loadSystems([this](const std::string& text) { statuses_.push_back(text); });
  }

  std::filesystem::path cwd_ = std::filesystem::current_path();
  ui::testing::TempRegistry registry_;
  testing::FakeInventory inventory_;
  ui::testing::ScriptedPrompt prompt_;
  ui::testing::RecordingLauncher launcher_;
  std::vector<std::string> statuses_;
  ExplorerLogic logic_{inventory_,
                       registry_.registry(),
                       prompt_,
                       launcher_,
                       [this](const std::string& c) { return inventory_.querySystemType(c); },
                       "help@example.org"};
};

TEST_F(ExplorerLogicTest, StartUp) {
  prompt_.expect({kExplorerTitle, kInstallationIncomplete, Icon::Critical});
  EXPECT_FALSE(logic_.start());
  put(kExplorerKey, "LocalRootDir", "/nonexistent");
  prompt_.expect({kExplorerTitle, kNoWorkingDirectory, Icon::Critical});
  EXPECT_FALSE(logic_.start());
  prompt_.verify();

  cvd::testing::TempDir folder;
  put(kExplorerKey, "LocalRootDir", folder.path().string());
  EXPECT_TRUE(logic_.start());
  EXPECT_EQ(std::filesystem::current_path(), folder.path());
  // Without a recorded domain no node is the current domain's.
  EXPECT_EQ(logic_.currentDomain(), kAllComputers);
  inventory_.currentDomain = "WORKGROUP";
  EXPECT_TRUE(logic_.start());
  EXPECT_EQ(logic_.currentDomain(), "WORKGROUP");
  EXPECT_FALSE(logic_.offersPopup("WORKGROUP"));
  EXPECT_TRUE(logic_.offersPopup("FILES"));
}

TEST_F(ExplorerLogicTest, TreeLeavesOutNamelessNodes) {
  loaded();
  ASSERT_EQ(logic_.tree().size(), 2u);
  EXPECT_EQ(logic_.tree()[0].name, "WORKGROUP");
  ASSERT_EQ(logic_.tree()[0].computers.size(), 3u);
  EXPECT_EQ(logic_.tree()[0].computers[1].name, "DESK1");
  EXPECT_EQ(logic_.tree()[1].name, "LAB");
  EXPECT_EQ(statuses_, (std::vector<std::string>{kGathering, kLoading, kReady}));
  // A network that cannot be walked leaves the tree empty.
  inventory_.network.reset();
  loaded();
  EXPECT_TRUE(logic_.tree().empty());
}

TEST_F(ExplorerLogicTest, ClickingNodes) {
  loaded();
  // A domain lists nothing.
  EXPECT_TRUE(logic_.clickNode(0, -1).empty());
  EXPECT_EQ(logic_.listTitle(), "Shared Resources");

  auto rows = logic_.clickNode(0, 0);
  EXPECT_EQ(logic_.listTitle(), "Shared Resources on 'FILES'");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].name, "Docs");
  EXPECT_EQ(rows[0].maxConnections, "Unlimited");
  EXPECT_EQ(rows[0].path, "/srv/docs");
  EXPECT_EQ(rows[0].server, "FILES");
  EXPECT_EQ(rows[1].maxConnections, "10");
  // The type is looked up on the first click only.
  logic_.clickNode(0, 0);
  EXPECT_EQ(inventory_.asked,
            (std::vector<std::string>{"query FILES", "shares FILES", "shares FILES"}));

  // A computer that lists nothing says so.
  prompt_.expect({kExplorerTitle, "Unable to read shared resources on DESK1.", Icon::Warning});
  EXPECT_TRUE(logic_.clickNode(0, 1).empty());
  // One whose type cannot be found is not asked for shares, and is tried again next time.
  std::string unresolved =
      "Unable to resolve system GHOST. This could be due to network problems or the Computer "
      "is not running Windows.";
  prompt_.expect({kExplorerTitle, unresolved, Icon::Warning});
  prompt_.expect({kExplorerTitle, unresolved, Icon::Warning});
  inventory_.asked.clear();
  logic_.clickNode(1, 1);
  logic_.clickNode(1, 1);
  EXPECT_EQ(inventory_.asked, (std::vector<std::string>{"query GHOST", "query GHOST"}));
  prompt_.verify();
  EXPECT_EQ(logic_.tree()[1].computers[1].tag, 0);
  EXPECT_EQ(logic_.tree()[0].computers[0].tag, 7);

  // This computer is shown with its own facts, whatever the network makes of its kind, and
  // whether or not it offers shares.
  inventory_.asked.clear();
  EXPECT_TRUE(logic_.clickNode(0, 2).empty());
  EXPECT_EQ(logic_.listTitle(), "Shared Resources on 'here'");
  inventory_.shareLists["here"] = {{"Public", 5, "/srv/public"}};
  rows = logic_.clickNode(0, 2);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].name, "Public");
  EXPECT_EQ(rows[0].server, "here");
  EXPECT_EQ(inventory_.asked, (std::vector<std::string>{"shares here", "shares here"}));
  prompt_.verify();
}

// The list's title names the computer clicked before any box about it is shown.
TEST_F(ExplorerLogicTest, TheTitleNamesTheComputerBeforeItsMessage) {
  loaded();
  logic_.clickNode(0, 0);
  std::vector<std::string> titles;
  const auto shown = [&](const std::string& title) { titles.push_back(title); };
  prompt_.expect({kExplorerTitle, "Unable to read shared resources on DESK1.", Icon::Warning});
  logic_.clickNode(0, 1, shown);
  prompt_.verify();
  logic_.clickNode(1, -1, shown);
  EXPECT_EQ(titles, (std::vector<std::string>{"Shared Resources on 'DESK1'", "Shared Resources"}));
}

// A share opens in the desktop's file manager through its opener, which is looked for along
// PATH; an opener that is missing or finds no program for smb:// shares is said, with what to
// install.
TEST_F(ExplorerLogicTest, OpeningAShare) {
  ui::ProcessLauncher launcher;
  ExplorerLogic logic(inventory_, registry_.registry(), prompt_, launcher, {}, "");
  const ShareRow docs{"Team docs", "Unlimited", "/srv/docs", "FILES"};
  const std::string failed = "Unable to launch detailed view for 'Team docs'.\r";
  {
    ui::testing::StubOpener opener(0);
    logic.openShare(docs);
    // The address is the share's, its blank encoded; no user or password travels.
    EXPECT_EQ(cvd::testing::FileText(opener.arguments()), "smb://FILES/Team%20docs\n");
  }
  {
    ui::testing::StubOpener opener(ui::kNoHandlerExit);
    prompt_.expect({kExplorerTitle,
                    failed + "The program 'xdg-open' found no program to open it with (exit status "
                             "3). Please install a file manager that opens smb:// shares (Debian "
                             "packages nautilus and gvfs-backends, for one).",
                    Icon::Warning});
    logic.openShare(docs);
    prompt_.verify();
  }
  // No opener along PATH.
  cvd::testing::TempDir nowhere;
  cvd::testing::ScopedEnv path("PATH", nowhere.path().string());
  prompt_.expect({kExplorerTitle,
                  failed + "The program 'xdg-open' was not found. It opens shares in the "
                           "desktop's file manager (Debian package xdg-utils).",
                  Icon::Warning});
  logic.openShare(docs);
  prompt_.verify();
}

TEST_F(ExplorerLogicTest, Tools) {
  // The support centre: from the suite's folder, else ..\Common, else the address to mail.
  logic_.support();
  EXPECT_TRUE(launcher_.launches().empty());
  put(kSuiteKey, "LocalRootDir", "/opt/corvida");
  logic_.support();
  launcher_.failWith("/opt/corvida/cvdSupport", 2);
  launcher_.failWith("../Common/cvdSupport", 2);
  prompt_.expect({kExplorerTitle, "Please email help@example.org", Icon::Information});
  logic_.support();
  prompt_.verify();
  ASSERT_EQ(launcher_.launches().size(), 3u);
  EXPECT_EQ(launcher_.launches()[0].argv, (std::vector<std::string>{"/opt/corvida/cvdSupport"}));

  // System information: nothing selected; another computer (the host's own name too, where
  // the network names this computer otherwise); this computer with the desktop's program,
  // without any, then with the program the registry names.
  prompt_.expect({kExplorerTitle, kSelectSystem, Icon::Warning});
  logic_.systemInformation(std::nullopt);
  for (const std::string& other : {std::string("FILES"), suite::getLocalComputerName()}) {
    prompt_.expect(
        {kExplorerTitle,
         std::string(kSystemInfoUnavailable) + "\rOnly this computer's information can be shown.",
         Icon::Warning});
    logic_.systemInformation(other);
  }
  prompt_.verify();
  const std::size_t before = launcher_.launches().size();
  launcher_.failWith("hardinfo", 2);
  logic_.systemInformation(kAllComputers);
  ASSERT_EQ(launcher_.launches().size(), before + 2);
  EXPECT_EQ(launcher_.launches().back().argv, (std::vector<std::string>{"kinfocenter"}));
  launcher_.failWith("kinfocenter", 2);
  prompt_.expect({kExplorerTitle,
                  std::string(kSystemInfoUnavailable) +
                      "\rNo system-information program is installed (hardinfo or kinfocenter).",
                  Icon::Warning});
  logic_.systemInformation("here");
  prompt_.verify();
  put(kMsinfoKey, "PATH", "/usr/bin/hardinfo");
  logic_.systemInformation("HERE");
  EXPECT_EQ(launcher_.launches().back().argv, (std::vector<std::string>{"/usr/bin/hardinfo"}));
  launcher_.failWith("/usr/bin/hardinfo", 5);
  prompt_.expect({kExplorerTitle,
                  std::string(kSystemInfoUnavailable) +
                      "\rThe program '/usr/bin/hardinfo' may not be run (access denied).",
                  Icon::Warning});
  logic_.systemInformation(kAllComputers);
  prompt_.verify();

  // The performance monitor: the desktop's terminal with top in it, or why it cannot start.
  logic_.performanceMonitor();
  EXPECT_EQ(launcher_.launches().back().argv,
            (std::vector<std::string>{"x-terminal-emulator", "-e", "top"}));
  launcher_.failWith("x-terminal-emulator", 2);
  prompt_.expect({kExplorerTitle,
                  "Unable to show 'Performance Monitor'.\rThe program 'x-terminal-emulator' was "
                  "not found. It is the desktop's terminal, in which the process monitor runs.",
                  Icon::Warning});
  logic_.performanceMonitor();
  prompt_.verify();
}

// Without the inventory database (no data source at all) the computer itself is asked; the
// rows come first where there is one (system_type_test.cpp).
TEST(SystemTypeWithoutDatabaseTest, AsksTheComputer) {
  cvd::testing::TempDir folder;
  cvd::testing::ScopedEnv ini("ODBCINI", (folder.path() / "odbc.ini").string());
  cvd::testing::ScopedEnv sysIni("ODBCSYSINI", folder.path().string());
  testing::FakeInventory inventory;
  inventory.types = {{"FILES", 7}};
  EXPECT_EQ(GetSystemType(inventory, "FILES"), 7);
  EXPECT_EQ(inventory.asked, (std::vector<std::string>{"query FILES"}));
}

}  // namespace
}  // namespace cvd::explorer
