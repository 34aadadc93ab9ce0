#include "console/shell/frm_config.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <exception>

#include "console/settings/console_names.h"
#include "console/shell/restart_service.h"
#include "ui/widgets/cursor.h"
#include "ui/widgets/up_down.h"

namespace cvd::console {

namespace {

QLabel* Label(const char* name, const char* text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  return label;
}

// A read-only number box with its up-down control: users change it only through the arrows.
QLineEdit* NumberBox(const char* name, QWidget* parent) {
  auto* box = new QLineEdit(parent);
  box->setObjectName(name);
  box->setReadOnly(true);
  box->setAlignment(Qt::AlignRight);
  box->setFixedWidth(64);
  return box;
}

ui::UpDown* Arrows(const char* name, QLineEdit* buddy, int low, int high, int step,
                   QWidget* parent) {
  auto* upDown = new ui::UpDown(buddy, low, high, step, parent);
  upDown->setObjectName(name);
  return upDown;
}

QHBoxLayout* Row(std::initializer_list<QWidget*> widgets) {
  auto* row = new QHBoxLayout;
  row->setSpacing(6);
  for (QWidget* widget : widgets) row->addWidget(widget);
  row->addStretch(1);
  return row;
}

}  // namespace

FrmConfig::FrmConfig(ui::Services services, reg::Registry registry, std::int32_t& maxViewTraps,
                     QWidget* parent)
    : QDialog(parent),
      services_(services),
      registry_(std::move(registry)),
      maxViewTraps_(maxViewTraps) {
  setObjectName("frmConfig");
  setWindowTitle("Configuration");

  auto* console = new QGroupBox(this);
  console->setObjectName("fraConsole");
  hours_ = new QComboBox(console);
  hours_->setObjectName("cboHours");
  for (int hour = kMinAckHours; hour <= kMaxAckHours; ++hour)
    hours_->addItem(QString::number(hour));
  viewLimit_ = NumberBox("txtViewLimit", console);
  viewLimitUpDown_ =
      Arrows("UpDown1", viewLimit_, kMinViewTraps, kMaxViewTraps, kViewTrapsStep, console);
  auto* consoleRows = new QVBoxLayout(console);
  consoleRows->addLayout(Row({Label("lblAck1", "Acknowledge traps older than ", console), hours_,
                              Label("lblAck2", "hours.", console)}));
  consoleRows->addLayout(Row({Label("lblMax1", "View maximum", console), viewLimit_,
                              viewLimitUpDown_, Label("lblMax2", "traps / window.", console)}));

  auto* purge = new QGroupBox(this);
  purge->setObjectName("fraPurge");
  purge_ = NumberBox("txtPurge", purge);
  purgeUpDown_ = Arrows("UpDown2", purge_, kMinPurgeDays, kMaxPurgeDays, 1, purge);
  auto* purgeRows = new QVBoxLayout(purge);
  purgeRows->addLayout(Row({Label("lblTraps1", "Purge all traps older than", purge), purge_,
                            purgeUpDown_, Label("lblTraps2", "days.", purge)}));
  purgeRows->addWidget(
      Label("lblMsg", "Traps will not be purged if archive feature is enabled.", purge));

  auto* okButton = new QPushButton("&OK", this);
  okButton->setObjectName("cmdOK");
  okButton->setDefault(true);
  auto* cancelButton = new QPushButton("&Cancel", this);
  cancelButton->setObjectName("cmdCancel");
  connect(okButton, &QPushButton::clicked, this, [this] { ok(); });
  connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(okButton);
  buttons->addWidget(cancelButton);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(console);
  layout->addWidget(purge);
  layout->addLayout(buttons);
  setFixedSize(sizeHint());

  opened_ = ReadConfigValues(registry_);
  hours_->setCurrentIndex(opened_.ackHours - kMinAckHours);
  purgeUpDown_->setValue(opened_.purgeDays);
  viewLimitUpDown_->setValue(opened_.maxViewTraps);
}

ConfigValues FrmConfig::shown() const {
  return {hours_->currentIndex() + kMinAckHours, purgeUpDown_->value(), viewLimitUpDown_->value()};
}

void FrmConfig::ok() {
  try {
    ConfigValues values = shown();
    if (!ConfirmConfigValues(values, opened_, maxViewTraps_, services_.prompt)) return;
    ui::BusyCursor hourglass;
    SaveConfigValues(values, opened_, maxViewTraps_, registry_, services_.prompt,
                     [] { return RestartService(kReceiverServiceName); });
    accept();
  } catch (const std::exception& error) {
    // Values already written stay written; the dialog stays open.
    services_.prompt.show({kProgramTitle, error.what(), ui::Icon::Critical, ui::Buttons::Ok});
  }
}

}  // namespace cvd::console
