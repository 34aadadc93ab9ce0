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

#include "suite/explorer/frm_main.h"
#include "suite/explorer/system_type.h"
#include "suite/explorer/tests/fake_inventory.h"
#include "testsupport/temp_dir.h"
#include "ui/testing/form_driver.h"
#include "ui/testing/screenshot.h"
#include "ui/testing/window_harness.h"

namespace cvd::explorer {
namespace {

using ui::Icon;
using ui::testing::FormDriver;

class ExplorerWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    inventory_ = LoadCvdUtil(CVDUTIL_LIBRARY);
    ASSERT_NE(inventory_, nullptr);
    ASSERT_TRUE(h_.registry.set(reg::Hive::LocalMachine, kExplorerKey, "LocalRootDir",
                                reg::Value::String(folder_.path().string())));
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
  void TearDown() override { std::filesystem::current_path(cwd_); }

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
  void click(QTreeWidgetItem* item) {
    auto& tree = FormDriver(*window_).control<QTreeWidget>("tvTreeView");
    tree.setCurrentItem(item);
    emit tree.itemClicked(item, 0);
  }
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

  std::filesystem::path cwd_ = std::filesystem::current_path();
  cvd::testing::TempDir folder_;
  // The map is the whole network; no inventory database is configured.
  cvd::testing::ScopedEnv map_{"CVD_NETWORK_MAP", MAP_FILE};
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
  EXPECT_TRUE(listed().empty());
  click(node("LAB"));
  EXPECT_EQ(form.text("lblTitle(1)"), "Shared Resources");
  h_.prompt.verify();
}

TEST_F(ExplorerWindowTest, AboutBoxNamesTheVersion) {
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
  emit tree.itemClicked(files, 0);
  auto& list = FormDriver(window).control<QTableView>("lvListView");
  list.selectRow(1);
  list.setFocus();
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(&list, &enter);
  EXPECT_EQ(inventory.asked.back(), "connect P: \\\\FILES\\Reports");
}

}  // namespace
}  // namespace cvd::explorer
