/*
 * Copies a prepared DetailsContent into the labels of a dialog, once, at construction. Flags in
 * the content decide which controls appear; nothing is read back, and the OK button just accepts.
 */
#include "mib/oidscope/frm_details.h"

#include "mib/oidscope/ui_frm_details.h"

namespace cvd::oidscope {

FrmDetails::FrmDetails(const DetailsContent& content, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::FrmDetails>()) {
  ui_->setupUi(this);
  auto text = [](const std::string& s) { return QString::fromStdString(s); };
  setWindowTitle(text(content.caption));
  ui_->lblNam->setText(text(content.name));
  ui_->lblRegistration->setText(text(content.registrationLabel));
  ui_->lblReg->setText(text(content.registration));
  ui_->lblType->setText(text(content.typeLabel));
  ui_->lblTyp->setText(text(content.type));
  ui_->lblAccess->setText(text(content.accessLabel));
  ui_->lblAcc->setText(text(content.access));
  // Access shows either as a label or as the variables box, never both: variablesShown picks the
  // box. Both are filled regardless of the flag.
  ui_->lblAcc->setVisible(!content.variablesShown);
  ui_->txtVar->setVisible(content.variablesShown);
  ui_->txtVar->setPlainText(text(content.variables));
  ui_->txtVar->setBackgroundRole(QPalette::Button);
  for (QWidget* w : {static_cast<QWidget*>(ui_->lblStatus), static_cast<QWidget*>(ui_->lblColon2),
                     static_cast<QWidget*>(ui_->lblSta)})
    w->setVisible(content.statusShown);
  ui_->lblSta->setText(text(content.status));
  for (QWidget* w : {static_cast<QWidget*>(ui_->lblDesLabel), static_cast<QWidget*>(ui_->lblColon5),
                     static_cast<QWidget*>(ui_->lblDescription)})
    w->setVisible(content.descriptionShown);
  ui_->lblDescription->setText(text(content.description));
  connect(ui_->cmdOk, &QPushButton::clicked, this, &QDialog::accept);
}

// Defined here because deleting ui_ needs the complete Ui::FrmDetails, which the header only
// declares.
FrmDetails::~FrmDetails() = default;

}  // namespace cvd::oidscope
