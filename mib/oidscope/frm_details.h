// frmDetails, the properties of one row of the Details list: a node in the Mibs view, a trap
// in the Traps view. Opened modally from the main window.
#pragma once

#include <QDialog>
#include <memory>

#include "mib/oidscope/dialogs_logic.h"

namespace cvd::oidscope {

namespace Ui {
class FrmDetails;
}

class FrmDetails : public QDialog {
  Q_OBJECT

 public:
  explicit FrmDetails(const DetailsContent& content, QWidget* parent = nullptr);
  ~FrmDetails() override;

 private:
  std::unique_ptr<Ui::FrmDetails> ui_;
};

}  // namespace cvd::oidscope
