/*
 * Asks which of three ways of adding computers is wanted and keeps the answer for the caller to
 * read afterwards.
 */
#include "suite/console/frm_add_systems.h"

#include "suite/console/ui_frm_add_systems.h"

namespace cvd::suite {

FrmAddSystems::FrmAddSystems(QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::FrmAddSystems>()) {
  ui_->setupUi(this);
  connect(ui_->cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(ui_->cmdNext, &QPushButton::clicked, this, [this] {
    // Cleared only by this button, so other ways of closing leave the dialog cancelled.
    cancelled_ = false;
    singleSys_ = ui_->optSingle->isChecked() ? 1 : ui_->optMultiple->isChecked() ? 2 : 3;
    accept();
  });
}

FrmAddSystems::~FrmAddSystems() = default;

}  // namespace cvd::suite
