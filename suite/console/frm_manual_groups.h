// frmManualGroups, "Edit Groups": chooses the group that frmEditGroup edits.
#pragma once

#include <QDialog>
#include <memory>
#include <string>

#include "suite/console/edit_group_logic.h"
#include "ui/widgets/services.h"

namespace cvd::suite {

namespace Ui {
class FrmManualGroups;
}

class FrmManualGroups : public QDialog {
  Q_OBJECT

 public:
  FrmManualGroups(ui::Services services, InventoryTables& tables, bool autoDiscover,
                  QWidget* parent = nullptr);
  // Defined in the .cpp, because unique_ptr can delete the form only where its full type is known.
  ~FrmManualGroups() override;

  bool isEmpty() const { return empty_; }
  // Stays true unless Edit closed the dialog with a group selected.
  bool cancelled() const { return cancelled_; }
  // Empty until Edit has taken a group, so ask cancelled() first.
  const std::string& groupName() const { return groupName_; }

 private:
  std::unique_ptr<Ui::FrmManualGroups> ui_;
  bool empty_ = true;
  bool cancelled_ = true;
  std::string groupName_;
};

}  // namespace cvd::suite
