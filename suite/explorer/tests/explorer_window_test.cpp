// The explorer as a user sees it, on a network map through the real libcvdUtil.so: the tree
// of domains and computers, a computer's shares, and its picture.
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QTableView>
#include <QTreeWidget>
#include <fstream>
#include <optional>

#include "platform/netbrowse/local_browser.h"
#include "suite/explorer/frm_main.h"
#include "suite/explorer/system_type.h"
#include "suite/explorer/tests/fake_inventory.h"
#include "testsupport/temp_dir.h"
#include "testsupport/wait_for.h"
#include "ui/testing/form_driver.h"
#include "ui/testing/screenshot.h"
#include "ui/testing/window_harness.h"

namespace cvd::explorer {
namespace {

using ui::Icon;
using ui::testing::FormDriver;

// Each test starts with a window on MAP_FILE, built by SetUp. Members are destroyed in reverse
// order of declaration, so the window goes first, then the logic it was built on, then the
// inventory and the harness. Keep that order when adding a member.
class ExplorerWindowTest : public ::testing::Test {
 protected:
  void SetUp() override { open(MAP_FILE); }
  // The explorer on the network map `map` (empty: no map, this computer's own facts).
  void open(const std::string& map) {
    // open() may run again inside a test, so the old window and logic are dropped first, in that
    // order, before the inventory they were built on is replaced.
    window_.reset();
    logic_.reset();
    // emplace() ends the earlier ScopedEnv before it makes the new one. The variable is in place
    // before the library is loaded and first asked.
    map_.emplace("CVD_NETWORK_MAP", map);
    inventory_ = LoadCvdUtil(CVDUTIL_LIBRARY);
    ASSERT_NE(inventory_, nullptr);
    ASSERT_TRUE(h_.registry.set(reg::Hive::LocalMachine, kExplorerKey, "LocalRootDir",
                                reg::Value::String(folder_.path().string())));
    // The lookup captures the fixture, not the inventory, so it reads inventory_ at the time of
    // each call.
    logic_ = std::make_unique<ExplorerLogic>(
        *inventory_, h_.registry.registry(), h_.prompt, h_.launcher,
        [this](const std::string& computer) { return GetSystemType(*inventory_, computer); },
        "help@example.org");
    ASSERT_TRUE(logic_->start());
    window_ = std::make_unique<FrmMain>(*logic_, h_.services(), TEST_PROGRAM);
    window_->resize(900, 480);
    window_->show();
    window_->MyFormActivate();
  }
  // TearDown runs before the members are destroyed, so the process is back in its starting
  // directory before folder_ goes.
  void TearDown() override { std::filesystem::current_path(cwd_); }

  // Finds a tree item by exact, case-sensitive text: node("LAB") gives the domain's own item,
  // node("LAB", "OLDBOX") the computer below it. The result is null when nothing matches.
  QTreeWidgetItem* node(const char* domain, const char* computer = nullptr) {
    auto& tree = FormDriver(*window_).control<QTreeWidget>("tvTreeView");
    for (int d = 0; d < tree.topLevelItemCount(); ++d) {
      QTreeWidgetItem* item = tree.topLevelItem(d);
      if (item->text(0) != domain) continue;
      if (!computer) return item;
      for (int c = 0; c < item->childCount(); ++c)
        if (item->child(c)->text(0) == computer) return item->child(c);
    }
    return nullptr;
  }
  // Changing the current item does not emit itemClicked, so the signal is sent by hand. The item
  // is made current first, as it would be in a real click.
  void click(QTreeWidgetItem* item) {
    auto& tree = FormDriver(*window_).control<QTreeWidget>("tvTreeView");
    tree.setCurrentItem(item);
    emit tree.itemClicked(item, 0);
  }
  // Reads the display text through the view's model, one inner vector per row, so tests compare
  // what the user sees rather than the stored values. An empty list gives an empty vector.
  std::vector<std::vector<std::string>> listed() {
    QAbstractItemModel* model = FormDriver(*window_).control<QTableView>("lvListView").model();
    std::vector<std::vector<std::string>> rows;
    for (int r = 0; r < model->rowCount(); ++r) {
      rows.emplace_back();
      for (int c = 0; c < model->columnCount(); ++c)
        rows.back().push_back(model->index(r, c).data().toString().toStdString());
    }
    return rows;
  }

  // Taken when the fixture is constructed, before SetUp can lead to any change of directory.
  std::filesystem::path cwd_ = std::filesystem::current_path();
  cvd::testing::TempDir folder_;
  // The map is the whole network; no inventory database is configured.
  std::optional<cvd::testing::ScopedEnv> map_;
  // Both ODBC settings take their path from folder_, so they must be declared after it.
  cvd::testing::ScopedEnv odbcIni_{"ODBCINI", (folder_.path() / "odbc.ini").string()};
  cvd::testing::ScopedEnv odbcSysIni_{"ODBCSYSINI", folder_.path().string()};
  ui::testing::WindowHarness h_;
  std::unique_ptr<NetworkInventory> inventory_;
  std::unique_ptr<ExplorerLogic> logic_;
  std::unique_ptr<FrmMain> window_;
};

TEST_F(ExplorerWindowTest, BrowsesTheMapAndListsAComputersShares) {
  FormDriver form(*window_);
  EXPECT_EQ(form.caption(), "Corvida Explorer");
  EXPECT_EQ(form.text("lblTitle(0)"), "Computers");
  EXPECT_EQ(form.text("lblTitle(1)"), "Shared Resources");
  EXPECT_EQ(window_->findChild<QAction*>("SystemInfo")->toolTip(), "View System Information");
  EXPECT_EQ(window_->findChild<QAction*>("Perform")->toolTip(), "Launch Performance Monitor");
  ASSERT_NE(node("WORKGROUP", "FILES"), nullptr);
  ASSERT_NE(node("LAB", "OLDBOX"), nullptr);
  EXPECT_TRUE(node("WORKGROUP")->isExpanded());

  click(node("WORKGROUP", "FILES"));
  EXPECT_EQ(form.text("lblTitle(1)"), "Shared Resources on 'FILES'");
  // The columns are the share's name, its limit and its path; a share without a limit reads
  // "Unlimited".
  EXPECT_EQ(listed(), (std::vector<std::vector<std::string>>{{"Docs", "Unlimited", "/srv/docs"},
                                                             {"Reports", "10", "/srv/reports"}}));
  ui::testing::SaveScreenshot(*window_, "cvdExplorer");

  // A Windows 98 computer lists what it offers too.
  click(node("LAB", "OLDBOX"));
  EXPECT_EQ(listed(), (std::vector<std::vector<std::string>>{{"Games", "Unlimited", "C:\\GAMES"}}));

  // A computer of the map without shares, and one that does not answer.
  h_.prompt.expect({kExplorerTitle, "Unable to read shared resources on DESK1.", Icon::Warning});
  click(node("WORKGROUP", "DESK1"));
  h_.prompt.expect({kExplorerTitle,
                    "Unable to resolve system GHOST. This could be due to network problems or "
                    "the Computer is not running Windows.",
                    Icon::Warning});
  click(node("LAB", "GHOST"));
  // Nothing of an earlier computer may stay behind: OLDBOX's "Games" row was listed two clicks
  // before.
  EXPECT_TRUE(listed().empty());
  // Clicking a domain takes the computer's name out of the title again.
  click(node("LAB"));
  EXPECT_EQ(form.text("lblTitle(1)"), "Shared Resources");
  h_.prompt.verify();
}

// This computer, named by the network map or, without one, by its host name, lists its own
// shares without a word, and is the computer whose information System Information shows.
TEST_F(ExplorerWindowTest, ThisComputerIsShownWithItsOwnFacts) {
  std::string map = cvd::testing::FileText(MAP_FILE);
  const std::string desk = "[computer DESK1]\n";
  // find() gives the start of the header line, and adding the header's length, newline included,
  // lands on the line after it. The setting therefore belongs to DESK1's section.
  map.insert(map.find(desk) + desk.size(), "this-computer = yes\n");
  const auto marked = folder_ / "marked.map";
  // The stream is a temporary, closed at the end of this statement, so the file is complete before
  // open() uses it.
  std::ofstream(marked) << map;
  struct Case {
    std::string map;
    std::string domain, computer;
  } cases[] = {
      {marked.string(), "WORKGROUP", "DESK1"},
      {"", "", netbrowse::HostComputerName()},
  };
  // Without a map the network is this computer in its workgroup.
  open("");
  ASSERT_EQ(logic_->tree().size(), 1u);
  // The workgroup depends on the machine running the test, so the second case takes its domain
  // from the tree just built.
  cases[1].domain = logic_->tree()[0].name;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.computer);
    open(c.map);
    QTreeWidgetItem* here = node(c.domain.c_str(), c.computer.c_str());
    ASSERT_NE(here, nullptr);
    click(here);
    EXPECT_EQ(FormDriver(*window_).text("lblTitle(1)"), "Shared Resources on '" + c.computer + "'");
    window_->findChild<QAction*>("SystemInfo")->trigger();
    ASSERT_FALSE(h_.launcher.launches().empty());
    // The harness is not rebuilt by open(), so launches of an earlier pass can still be recorded;
    // the last one is compared.
    EXPECT_EQ(h_.launcher.launches().back().argv, std::vector<std::string>{"hardinfo"});
    h_.prompt.verify();
  }
  ui::testing::SaveScreenshot(*window_, "cvdExplorer-this-computer");
}

// A box about the computer clicked comes with the list's title naming that computer.
TEST_F(ExplorerWindowTest, TheTitleNamesTheComputerOfItsMessage) {
  // Records the title at the very moment a box is shown, which a check after the click could not
  // tell apart from a title set later. The window must be assigned before the first box, because
  // show() dereferences it.
  struct TitleAtBox : ui::Prompt {
    ui::Answer show(const ui::Message&) override {
      titles.push_back(FormDriver(*window).text("lblTitle(1)"));
      return ui::Answer::Ok;
    }
    std::optional<std::string> input(const ui::InputRequest&) override { return std::nullopt; }
    QWidget* window = nullptr;
    std::vector<std::string> titles;
  } prompt;
  // The fixture's logic is tied to the harness prompt, so this test builds its own logic and
  // window around the recording prompt. The prompt is declared first and so outlives both.
  ExplorerLogic logic(
      *inventory_, h_.registry.registry(), prompt, h_.launcher,
      [this](const std::string& computer) { return GetSystemType(*inventory_, computer); }, "");
  ASSERT_TRUE(logic.start());
  FrmMain window(logic, h_.services(), TEST_PROGRAM);
  window.show();
  window.MyFormActivate();
  prompt.window = &window;
  auto& tree = FormDriver(window).control<QTreeWidget>("tvTreeView");
  for (const char* computer : {"FILES", "DESK1", "GHOST"}) {
    // Computers sit below their domains, so the search has to be recursive. Requiring exactly one
    // hit makes sure the click goes to the computer meant.
    auto found = tree.findItems(computer, Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(found.size(), 1);
    tree.setCurrentItem(found[0]);
    emit tree.itemClicked(found[0], 0);
  }
  // Three clicks give two titles: FILES has shares to list and raises no box.
  EXPECT_EQ(prompt.titles, (std::vector<std::string>{"Shared Resources on 'DESK1'",
                                                     "Shared Resources on 'GHOST'"}));
}

TEST_F(ExplorerWindowTest, AboutBoxNamesTheVersion) {
  // The handler is registered before the action is triggered, since the dialog runs inside
  // trigger(). It ends by pressing cmdOK, which closes the box.
  h_.dialogs.expect("frmAbout", [](QDialog& about) {
    FormDriver box(about);
    EXPECT_EQ(box.caption(), "Corvida Explorer");
    EXPECT_EQ(box.text("lblVersion"), "Version 3.0");
    ui::testing::SaveScreenshot(about, "cvdExplorer");
    box.click("cmdOK");
  });
  window_->findChild<QAction*>("Help")->trigger();
  h_.dialogs.verify();
}

// Enter in the share list opens the chosen share as a double-click does.
TEST(ExplorerShareTest, EnterOpensTheChosenShare) {
  ui::testing::WindowHarness h;
  testing::FakeInventory inventory;
  inventory.network = std::vector<DomainComputers>{{"WORKGROUP", {"FILES"}}};
  inventory.shareLists["FILES"] = {{"Docs", -1, "/srv/docs"}, {"Reports", 10, "/srv/reports"}};
  inventory.types = {{"FILES", 7}};
  ExplorerLogic logic(
      inventory, h.registry.registry(), h.prompt, h.launcher,
      [&](const std::string& computer) { return QuerySystemType(inventory, computer); }, "");
  FrmMain window(logic, h.services(), TEST_PROGRAM);
  window.show();
  window.MyFormActivate();
  auto& tree = FormDriver(window).control<QTreeWidget>("tvTreeView");
  QTreeWidgetItem* files = tree.topLevelItem(0)->child(0);
  tree.setCurrentItem(files);
  // The click fills the share list, so it must come before a row is selected.
  emit tree.itemClicked(files, 0);
  auto& list = FormDriver(window).control<QTableView>("lvListView");
  list.selectRow(1);
  list.setFocus();
  // sendEvent() delivers the key to the list directly and returns once it is handled, so the
  // launch is already recorded when it is checked.
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(&list, &enter);
  // Row 1 is the second share. The address joins the computer and the share's name, not its path
  // /srv/reports.
  EXPECT_EQ(h.launcher.launches().back().argv,
            (std::vector<std::string>{"xdg-open", "smb://FILES/Reports"}));
}

}  // namespace
}  // namespace cvd::explorer
