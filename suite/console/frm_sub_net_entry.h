// frmSubNetEntry, "Add Subnet": the computers of a subnet of three octets, added in the
// background (the main window's timer watches) or in the foreground.
#pragma once

#include <QDialog>
#include <array>
#include <memory>

#include "suite/console/main_logic.h"
#include "ui/widgets/services.h"

class QLineEdit;

namespace cvd::suite {

namespace Ui {
class FrmSubNetEntry;
}

class FrmSubNetEntry : public QDialog {
  Q_OBJECT

 public:
  FrmSubNetEntry(MainLogic& logic, QWidget* parent = nullptr);
  ~FrmSubNetEntry() override;

  bool background() const { return background_; }

 private:
  std::array<std::string, 3> octets() const;
  QLineEdit* box(int index) const;
  void busy(const std::string& text);
  void ok();

  std::unique_ptr<Ui::FrmSubNetEntry> ui_;
  MainLogic& logic_;
  bool background_ = false;
};

}  // namespace cvd::suite
