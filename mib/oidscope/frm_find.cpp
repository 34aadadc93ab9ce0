/*
 * Asks for a search text and a place to search, and gathers both in answer_ for the caller to read
 * once the dialog has closed. The option follows the radio buttons at once, while the text is
 * copied only on OK.
 */
#include "mib/oidscope/frm_find.h"

#include "mib/oidscope/dialogs_logic.h"
#include "mib/oidscope/ui_frm_find.h"

namespace cvd::oidscope {

FrmFind::FrmFind(const FindRequest& request, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::FrmFind>()) {
  ui_->setupUi(this);
  FindOptions options = FindOptionsFor(request.trapsView, request.option);
  QRadioButton* buttons[] = {ui_->optModule, ui_->optOid, ui_->optId, ui_->optTraps};
  bool enabled[] = {options.modules, options.oid, options.id, options.traps};
  for (int i = 0; i < 4; ++i) {
    buttons[i]->setEnabled(enabled[i]);
    connect(buttons[i], &QRadioButton::toggled, this, [this, i](bool on) {
      // Options count from 1 and the array from 0: checking optId, index 2, stores 3.
      if (on) answer_.option = i + 1;
    });
  }
  // Set directly as well, since toggled is emitted only when a button's state changes.
  answer_.option = options.checked;
  buttons[options.checked - 1]->setChecked(true);
  ui_->txtStr->setText(QString::fromStdString(request.text));
  ui_->txtStr->selectAll();
  connect(ui_->cmdOk, &QPushButton::clicked, this, [this] {
    answer_.text = ui_->txtStr->text().toStdString();
    accept();
  });
  connect(ui_->cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
}

FrmFind::~FrmFind() = default;

}  // namespace cvd::oidscope
