// frmCreateGroup, the "Create Group" wizard: page 1 names the group and chooses its kind,
// page 2 its OS family, subnet or members. The rules and the writing are GroupWizardLogic's.
#pragma once

#include <QDialog>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "suite/console/group_wizard_logic.h"
#include "ui/widgets/services.h"

namespace cvd::suite {

namespace Ui {
class FrmCreateGroup;
}

class FrmCreateGroup : public QDialog {
  Q_OBJECT

 public:
  FrmCreateGroup(ui::Services services, InventoryTables& tables, std::vector<std::string> treeNodes,
                 std::function<bool()> populate, QWidget* parent = nullptr);
  ~FrmCreateGroup() override;

  bool cancelled() const { return logic_.cancelled(); }
  const std::string& groupName() const { return logic_.name(); }

 private:
  void showButtons();
  void showPage();
  void octetChanged(int box);

  std::unique_ptr<Ui::FrmCreateGroup> ui_;
  GroupWizardLogic logic_;
};

}  // namespace cvd::suite
