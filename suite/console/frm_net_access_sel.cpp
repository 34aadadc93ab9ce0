/*
 * Shows the choice held by NetAccessLogic and passes the clicks on to it. OK records whether the
 * update is to stop, and closing the dialog in whatever way ends in done(), which takes the final
 * mode from the logic.
 */
#include "suite/console/frm_net_access_sel.h"

#include "suite/console/ui_frm_net_access_sel.h"

namespace cvd::suite {

FrmNetAccessSel::FrmNetAccessSel(ui::Services services, CvdUtil& util, bool mainWindowVisible,
                                 QWidget* parent)
    : QDialog(parent),
      ui_(std::make_unique<Ui::FrmNetAccessSel>()),
      logic_(util, services.prompt, mainWindowVisible) {
  ui_->setupUi(this);
  ui_->lblInfo->setText(QString::fromStdString(logic_.info()));
  (logic_.automaticSelected() ? ui_->optAutomatic : ui_->optManual)->setChecked(true);
  // With no main window on show, the dialog could otherwise disappear behind other windows.
  if (!mainWindowVisible) setWindowFlag(Qt::WindowStaysOnTopHint);
  connect(ui_->optManual, &QRadioButton::clicked, this, [this] { logic_.chooseManual(); });
  connect(ui_->optAutomatic, &QRadioButton::clicked, this, [this] { logic_.chooseAutomatic(); });
  connect(ui_->cmdOK, &QPushButton::clicked, this, [this] {
    stopUpdate_ = logic_.ok();
    accept();
  });
}

FrmNetAccessSel::~FrmNetAccessSel() = default;

void FrmNetAccessSel::done(int result) {
  // Read before the base class closes the dialog, so automatic_ is already set when the caller
  // goes on.
  automatic_ = logic_.unload();
  QDialog::done(result);
}

}  // namespace cvd::suite
