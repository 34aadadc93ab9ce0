// frmAddGroup, "Select Criteria": the computers of one domain or of every domain, of a
// system type, added in the background (the main window's timer watches) or in the
// foreground (the dialog waits for each library thread and stays responsive).
#pragma once

#include <QDialog>
#include <memory>
#include <string>
#include <vector>

#include "suite/console/main_logic.h"
#include "ui/widgets/services.h"

namespace cvd::suite {

namespace Ui {
class FrmAddGroup;
}

class FrmAddGroup : public QDialog {
  Q_OBJECT

 public:
  FrmAddGroup(ui::Services services, CvdUtil& util, MainLogic& logic, QWidget* parent = nullptr);
  ~FrmAddGroup() override;

  // No domain was found: the dialog is not shown.
  bool hasDomains() const { return !domains_.empty(); }
  // A background addition was begun; the main window enables its timer.
  bool background() const { return background_; }

 private:
  void busy(const std::string& text);
  void ready();
  void add();

  std::unique_ptr<Ui::FrmAddGroup> ui_;
  MainLogic& logic_;
  std::vector<std::string> domains_;
  bool background_ = false;
};

}  // namespace cvd::suite
