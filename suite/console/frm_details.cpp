/*
 * Shows one of two frames, for a computer or for a group, filled from a DetailsShown. OK hands the
 * description to the logic and ends the dialog only if the logic agrees.
 */
#include "suite/console/frm_details.h"

#include "suite/console/ui_frm_details.h"

namespace cvd::suite {

FrmDetails::FrmDetails(DetailsLogic& logic, const DetailsShown& shown, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::FrmDetails>()), logic_(logic) {
  ui_->setupUi(this);
  ui_->txtGrDes->setBackgroundRole(QPalette::Window);
  const auto text = [](const std::string& s) { return QString::fromStdString(s); };
  ui_->freInfo->setVisible(shown.computer);
  ui_->freGroup->setVisible(!shown.computer);
  if (shown.computer) {
    ui_->freInfo->setTitle(text(shown.frame));
    ui_->lblIPA->setText(text(shown.address));
    ui_->lblSysType->setText(text(shown.type));
    ui_->lblAgents->setText(text(shown.agents));
    ui_->txtDes->setPlainText(text(shown.description));
  } else {
    ui_->freGroup->setTitle(text(shown.frame));
    ui_->lblOS->setText(text(shown.os));
    ui_->lblIPSubnet->setText(text(shown.subnet));
    ui_->lblDomain->setText(text(shown.domain));
    ui_->txtGrDes->setPlainText(text(shown.description));
  }
  // Connected after the fields are filled, so that loading the description does not count as a
  // change.
  connect(ui_->txtDes, &QPlainTextEdit::textChanged, this, [this] { descriptionChanged_ = true; });
  connect(ui_->cmdOK, &QPushButton::clicked, this, [this] {
    // The cut counts QString characters before the conversion to UTF-8: of 300 typed, the first
    // 254 are kept.
    const std::string typed = ui_->txtDes->toPlainText().left(254).toStdString();
    // A false result leaves the dialog open with the typed text, and written_ stays empty.
    if (!logic_.ok(typed, descriptionChanged_)) return;
    if (descriptionChanged_) written_ = typed;
    accept();
  });
  ui_->cmdOK->setFocus();
}

FrmDetails::~FrmDetails() = default;

}  // namespace cvd::suite
