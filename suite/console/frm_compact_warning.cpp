#include "suite/console/frm_compact_warning.h"

#include "suite/console/compact_db_logic.h"
#include "suite/console/ui_frm_compact_warning.h"

namespace cvd::suite {

FrmCompactWarning::FrmCompactWarning(QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::FrmCompactWarning>()) {
  ui_->setupUi(this);
  // The box's lines are broken by carriage returns, as every message of the console.
  ui_->lblMessage->setText(QString(kCompactWarningText).replace('\r', '\n'));
  connect(ui_->cmdOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(ui_->cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(ui_->cmdComponents, &QPushButton::clicked, this, [this] { done(kShowComponents); });
  setFixedSize(sizeHint());
}

FrmCompactWarning::~FrmCompactWarning() = default;

}  // namespace cvd::suite
