// frmDeleteSystems, "Remove Computer(s)": the computers of the inventory, several of which
// the user selects for removal. Computers with a registered agent stay (MainLogic).
#pragma once

#include <QDialog>
#include <memory>

#include "suite/console/main_logic.h"
#include "ui/widgets/services.h"

namespace cvd::suite {

namespace Ui {
class FrmDeleteSystems;
}

class FrmDeleteSystems : public QDialog {
  Q_OBJECT

 public:
  FrmDeleteSystems(ui::Services services, MainLogic& logic, QWidget* parent = nullptr);
  ~FrmDeleteSystems() override;

  // No computer to offer: the dialog is not shown.
  bool isEmpty() const { return empty_; }
  bool cancelled() const { return cancelled_; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  std::unique_ptr<Ui::FrmDeleteSystems> ui_;
  ui::Services services_;
  MainLogic& logic_;
  bool empty_ = true;
  bool cancelled_ = true;
  bool closing_ = false;
};

}  // namespace cvd::suite
