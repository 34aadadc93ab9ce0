// frmEditGroup, "Edit Group": a group's description and members, saved together.
#pragma once

#include <QDialog>
#include <memory>

#include "suite/console/edit_group_logic.h"
#include "ui/widgets/services.h"

namespace cvd::suite {

namespace Ui {
class FrmEditGroup;
}

class FrmEditGroup : public QDialog {
  Q_OBJECT

 public:
  FrmEditGroup(ui::Services services, InventoryTables& tables, std::string group,
               QWidget* parent = nullptr);
  ~FrmEditGroup() override;

  bool cancelled() const { return logic_.cancelled(); }

 private:
  // Shows both lists with the first entry of each selected and the buttons that apply.
  void showLists();

  std::unique_ptr<Ui::FrmEditGroup> ui_;
  EditGroupLogic logic_;
};

}  // namespace cvd::suite
