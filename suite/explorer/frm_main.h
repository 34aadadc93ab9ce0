// frmMain, the system explorer's window: the domains and their computers on the left, the
// shares of the chosen computer on the right, and the tools. What it shows and does is
// ExplorerLogic's; the share list is a ShareRowsModel.
#pragma once

#include <QMainWindow>
#include <filesystem>
#include <memory>

#include "suite/explorer/explorer_logic.h"
#include "suite/explorer/share_rows_model.h"
#include "ui/widgets/services.h"

class QMenu;
class QTreeWidgetItem;

namespace cvd::explorer {

namespace Ui {
class FrmMain;
}

class FrmMain : public QMainWindow {
  Q_OBJECT

 public:
  // `program` is the explorer's own file, whose version the about box names.
  FrmMain(ExplorerLogic& logic, ui::Services services, std::filesystem::path program,
          QWidget* parent = nullptr);
  ~FrmMain() override;

  // The first activation: walks the network and fills the tree.
  void MyFormActivate();
  void fnLoadSystems();
  void CreateLVColumnHeaders();

 protected:
  // Enter in the share list opens the chosen share.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void sizeColumns();
  void nodeClicked(QTreeWidgetItem* item);
  void openSelectedShare();
  void systemInformation();
  void status(const std::string& text);

  std::unique_ptr<Ui::FrmMain> ui_;
  ExplorerLogic& logic_;
  ui::Services services_;
  std::filesystem::path program_;
  ShareRowsModel shares_;
  QMenu* popup_;
  bool firstActivation_ = true;
};

}  // namespace cvd::explorer
