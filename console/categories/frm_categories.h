// The category manager on screen (frmCategories, "Manage Categories"): the tree of trap
// categories, the trap list of the selected one and the buttons and context menus of
// ManagerLogic. Creating and editing run the category wizard through the dialog runner. The
// context menus (mnuPopEvtGrp, mnuPopEvtDet) act on the selected node or row: a right press
// moves no selection. Whoever runs the dialog calls logic().Closed() once it has closed
// (category_windows.h).
#pragma once

#include <QDialog>
#include <functional>
#include <memory>
#include <optional>

#include "console/categories/manager_logic.h"
#include "ui/widgets/double_click.h"
#include "ui/widgets/services.h"
#include "ui/widgets/splitter_limits.h"

class QMenu;

namespace cvd::categories {

namespace Ui {
class FrmCategories;
}

class FrmCategories : public QDialog {
  Q_OBJECT

 public:
  FrmCategories(ui::Services services, db::Connection& db, traps::TrapCaches& caches,
                std::function<void()> refreshViews, QWidget* parent = nullptr);
  ~FrmCategories() override;

  ManagerLogic& logic() { return logic_; }
  // Cancel and Escape: Cancel's question when something changed.
  void reject() override;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void showState();
  void showTree();
  void showList();
  void runWizard(std::int32_t mode);
  void deleteCategory();
  void removeTrap();
  void treeMenu(const QPoint& at);
  void listMenu(const QPoint& at);

  std::unique_ptr<Ui::FrmCategories> ui_;
  ui::Services services_;
  db::Connection& db_;
  traps::TrapCaches& caches_;
  ManagerLogic logic_;
  QMenu* mnuPopEvtGrp_ = nullptr;  // owned by the window
  QMenu* mnuPopEvtDet_ = nullptr;
  std::optional<ui::SplitterLimits> splitLimits_;
  std::optional<ui::LeftDoubleClick> treeDoubleClick_, listDoubleClick_;
  bool activated_ = false;
  bool showing_ = false;
};

}  // namespace cvd::categories
