/*
 * Puts the filter logic behind a dialog: the shared panel is attached to the logic's own panel,
 * and the first show fills it. OK closes the window when the logic agrees, and the result stays in
 * the logic for the caller to read.
 */
#include "console/categories/frm_filter_info.h"

#include "console/categories/ui_frm_filter_info.h"
#include "console/common/trap_selection_panel.h"
#include "ui/widgets/cursor.h"

namespace cvd::categories {

FrmFilterInfo::FrmFilterInfo(db::Connection& db, ui::Prompt& prompt, bool bEdit,
                             const FilterValues& values, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      ui_(std::make_unique<Ui::FrmFilterInfo>()),
      logic_(db, prompt) {
  ui_->setupUi(this);
  // Both must be set before the window is shown, since Activate() runs at the first show.
  logic_.bEdit = bEdit;
  logic_.values = values;
  ui_->trapSelection->attach(logic_.panel());
  connect(ui_->cmdOK, &QPushButton::clicked, this, [this] { ok(); });
  connect(ui_->cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
  setFixedSize(sizeHint());
}

FrmFilterInfo::~FrmFilterInfo() = default;

void FrmFilterInfo::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A later show must not activate again, which could replace what the user has entered.
  if (logic_.activated()) return;
  ui::BusyCursor hourglass;
  ui_->cmdOK->setEnabled(false);
  ui_->cmdCancel->setEnabled(false);
  logic_.Activate();
  ui_->trapSelection->refresh();
  ui_->cmdOK->setEnabled(true);
  ui_->cmdCancel->setEnabled(true);
}

// When Ok() returns false the dialog stays open with its entries.
void FrmFilterInfo::ok() {
  if (logic_.Ok()) accept();
}

}  // namespace cvd::categories
