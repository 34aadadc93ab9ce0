/*
 * Connects the controls to ConfigLogic: the constructor fills the hour list and the ranges, then
 * shows what open() read, and ok() collects the shown values once and passes the same copy to
 * confirm() and save().
 */
#include "console/shell/frm_config.h"

#include <algorithm>

#include "console/shell/ui_frm_config.h"
#include "ui/widgets/cursor.h"

namespace cvd::console {

FrmConfig::FrmConfig(ui::Services services, reg::Registry registry, ConsoleContext& context,
                     QWidget* parent)
    : QDialog(parent),
      ui_(std::make_unique<Ui::FrmConfig>()),
      logic_(std::move(registry), context, services.prompt, RestartReceiver) {
  ui_->setupUi(this);
  for (int hours = kMinAckHours; hours <= kMaxAckHours; ++hours)
    ui_->cboHours->addItem(QString::number(hours));
  ui_->UpDown1->setBuddy(ui_->txtViewLimit);
  ui_->UpDown1->setRange(kMinViewTraps, kMaxViewTraps);
  ui_->UpDown1->setIncrement(kViewTrapsStep);
  ui_->UpDown2->setBuddy(ui_->txtPurge);
  ui_->UpDown2->setRange(kMinPurgeDays, kMaxPurgeDays);

  // The frames lay out their rows apart; one width for both label columns (known only once
  // the font is) lines the value boxes of the two frames up.
  int labels = std::max({ui_->lblAck1->sizeHint().width(), ui_->lblMax1->sizeHint().width(),
                         ui_->lblTraps1->sizeHint().width()});
  ui_->consoleGrid->setColumnMinimumWidth(0, labels);
  ui_->purgeGrid->setColumnMinimumWidth(0, labels);

  connect(ui_->cmdOK, &QPushButton::clicked, this, [this] { ok(); });
  connect(ui_->cmdCancel, &QPushButton::clicked, this, &QDialog::reject);

  // Needs the hour items and ranges set above, because showValues() selects the hours by item
  // index.
  showValues(logic_.open());
}

FrmConfig::~FrmConfig() = default;

void FrmConfig::showValues(const ConfigValues& values) {
  // Item 0 stands for kMinAckHours, so 12 hours is index 11; shown() adds the minimum back.
  ui_->cboHours->setCurrentIndex(values.ackHours - kMinAckHours);
  ui_->UpDown2->setValue(values.purgeDays);
  ui_->UpDown1->setValue(values.maxViewTraps);
}

ConfigValues FrmConfig::shown() const {
  return {ui_->cboHours->currentIndex() + kMinAckHours, ui_->UpDown2->value(),
          ui_->UpDown1->value()};
}

// A false result from either step leaves the dialog open.
void FrmConfig::ok() {
  ConfigValues values = shown();
  if (!logic_.confirm(values)) return;
  // Created only after the question is answered, and gone when ok() returns.
  ui::BusyCursor hourglass;
  if (logic_.save(values)) accept();
}

}  // namespace cvd::console
