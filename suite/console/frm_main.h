// frmMain, the console's main window: the group tree beside the computer list, the menus and
// toolbar, and the status bar. It shows MainLogic's state and forwards the commands; the
// Options and Tools dialogs open over it through the dialog runner.
#pragma once

#include <QMainWindow>
#include <QSortFilterProxyModel>
#include <filesystem>
#include <memory>
#include <optional>

#include "platform/registry/registry.h"
#include "suite/console/closing_logic.h"
#include "suite/console/computer_rows_model.h"
#include "suite/console/main_logic.h"
#include "suite/console/startup_logic.h"
#include "ui/widgets/cursor.h"
#include "ui/widgets/services.h"

class QLabel;

namespace cvd::suite {

namespace Ui {
class FrmMain;
}

// What the main window works on besides its logic.
struct ConsoleWorld {
  reg::Registry registry;
  CvdUtil& util;
  SiblingProducts products;
  // Opens a new connection to the event database (after compaction).
  std::function<std::unique_ptr<db::Connection>()> connect;
  // The help page Help, Contents opens (beside the program).
  std::filesystem::path helpFile;
};

class FrmWait;

class FrmMain : public QMainWindow {
  Q_OBJECT

 public:
  FrmMain(ui::Services services, ConsoleWorld world, std::unique_ptr<db::Connection> connection,
          bool autoDiscover, QWidget* parent = nullptr);
  ~FrmMain() override;

  MainLogic& logic() { return *logic_; }
  // The first-time work after the window is shown: network update, tree and list.
  void myFormActivate();

 private:
  void showState();
  // The status bar's panels and the hourglass, drawn at once (ShowBusy, ShowFree).
  void showStatus(const StatusTexts& status, bool busy);
  // The list's columns at a fifth, a third, a fifth and the rest of its width.
  void sizeColumns();
  void findComputer();
  void showProducts();
  void launch(const std::vector<std::string>& argv, const std::string& failure);
  void createGroup();
  void editGroup(const std::string& group);
  // The details of the list's selected computer (true) or of the tree's selected node.
  void showDetails(bool computer);
  bool eventFilter(QObject* watched, QEvent* event) override;
  void removeComputers();
  void addComputers();
  void compactDatabase();
  // The About box, and the components dialog over it as often as the user asks for it.
  void showAbout();
  ClosingSteps closingSteps();
  // Closing asks nothing, but takes 2.4 seconds with the closing box up (ClosingLogic).
  void closeEvent(QCloseEvent* event) override;

  ui::Services services_;
  ConsoleWorld world_;
  std::unique_ptr<db::Connection> connection_;
  std::unique_ptr<Ui::FrmMain> ui_;
  std::unique_ptr<MainLogic> logic_;
  ComputerRowsModel rows_;
  QSortFilterProxyModel sorted_;
  QLabel* panels_[3] = {};
  std::unique_ptr<ui::Timer> addDomainsTimer_, addSubnetTimer_;
  std::unique_ptr<FrmWait> wait_;
  std::unique_ptr<ClosingLogic> closing_;
  std::optional<ui::BusyCursor> hourglass_;
  // True while the window itself rebuilds and expands the tree (gSuppressTreeEvents).
  bool suppressTreeEvents_ = false;
};

}  // namespace cvd::suite
