// frmDeleteGroup, "Delete Group": every group, deleted one at a time (DeleteGroupLogic).
#pragma once

#include <QDialog>
#include <memory>

#include "suite/console/delete_group_logic.h"
#include "ui/widgets/services.h"

namespace cvd::suite {

namespace Ui {
class FrmDeleteGroup;
}

class FrmDeleteGroup : public QDialog {
  Q_OBJECT

 public:
  FrmDeleteGroup(ui::Services services, InventoryTables& tables, bool autoDiscover,
                 QWidget* parent = nullptr);
  ~FrmDeleteGroup() override;

  // No group to offer: the dialog is not shown.
  bool isEmpty() const { return empty_; }
  bool disturbed() const { return logic_.disturbed(); }

 private:
  void remove();

  std::unique_ptr<Ui::FrmDeleteGroup> ui_;
  DeleteGroupLogic logic_;
  bool empty_ = true;
};

}  // namespace cvd::suite
