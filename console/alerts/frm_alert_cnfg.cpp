/*
 * Shows one alert for editing and passes the user's changes to the logic, which holds the
 * description, the trap selection and the action boxes. The constructor connects the controls,
 * lets the logic load the alert and then shows its state. A click on an action box goes to the
 * logic, which can run the action dialog through the callback given to it here. OK closes the
 * dialog only when the logic accepts.
 */
#include "console/alerts/frm_alert_cnfg.h"

#include <QKeyEvent>
#include <QTimer>

#include "console/alerts/frm_actions.h"
#include "console/alerts/ui_frm_alert_cnfg.h"
#include "ui/widgets/cursor.h"

namespace cvd::alerts {

FrmAlertCnfg::FrmAlertCnfg(ui::Services services, db::Connection& db, traps::TrapCaches& caches,
                           MailDefaults mailDefaults, std::optional<std::int32_t> editId,
                           QWidget* parent)
    : QDialog(parent),
      ui_(std::make_unique<Ui::FrmAlertCnfg>()),
      logic_(db, services.prompt, caches,
             [this, services, &db, mailDefaults](const std::vector<ActionTab>& tabs) {
               // The callback runs long after the constructor's parameters are gone, so it holds
               // copies of services and mailDefaults; the connection is held by reference and must
               // outlive the dialog.
               return RunActionDialog(services, db, mailDefaults, tabs, this);
             }) {
  ui_->setupUi(this);
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint);
  ui_->trapSelection->attach(logic_.panel());
  ui_->txtAlertDesc->installEventFilter(this);

  for (ActionKind kind :
       {ActionKind::Beep, ActionKind::Email, ActionKind::Message, ActionKind::Custom}) {
    // Only the user's clicks open the action dialog, never a box ticked to show an alert.
    connect(boxOf(kind), &QCheckBox::clicked, this, [this, kind](bool ticked) {
      logic_.tick(kind, ticked);
      // The box has already changed by itself at the click. Showing the logic's state again puts
      // it back if the logic did not take the change.
      showBoxes();
    });
  }
  connect(ui_->cmdEdit, &QPushButton::clicked, this, [this] { logic_.editActions(); });
  // The signal textEdited reports the user's typing but not setText, so showing the loaded
  // description below does not write it back.
  connect(ui_->txtAlertDesc, &QLineEdit::textEdited, this,
          [this](const QString& text) { logic_.description = text.toStdString(); });
  connect(ui_->cmdOK, &QPushButton::clicked, this, [this] { ok(); });
  connect(ui_->cmdCancel, &QPushButton::clicked, this, &QDialog::reject);

  {
    ui::BusyCursor hourglass;
    logic_.activate(editId);
  }
  ui_->txtAlertDesc->setText(QString::fromStdString(logic_.description));
  ui_->trapSelection->refresh();
  showBoxes();
  setFixedSize(sizeHint());
}

FrmAlertCnfg::~FrmAlertCnfg() = default;

QCheckBox* FrmAlertCnfg::boxOf(ActionKind kind) const {
  switch (kind) {
    case ActionKind::Beep:
      return ui_->chkBeep;
    case ActionKind::Email:
      return ui_->chkEmail;
    case ActionKind::Message:
      return ui_->chkMsg;
    case ActionKind::Custom:
      break;
  }
  return ui_->chkCustom;
}

void FrmAlertCnfg::showBoxes() {
  for (ActionKind kind :
       {ActionKind::Beep, ActionKind::Email, ActionKind::Message, ActionKind::Custom})
    boxOf(kind)->setChecked(logic_.box(kind).ticked);
}

bool FrmAlertCnfg::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ui_->txtAlertDesc) {
    if (event->type() == QEvent::FocusIn)
      QTimer::singleShot(0, ui_->txtAlertDesc, &QLineEdit::selectAll);
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->text() == "'")
      return true;
  }
  return QDialog::eventFilter(watched, event);
}

void FrmAlertCnfg::ok() {
  logic_.description = ui_->txtAlertDesc->text().toStdString();
  if (logic_.ok()) accept();
}

std::optional<std::int32_t> RunAlertConfigDialog(ui::Services services, db::Connection& db,
                                                 traps::TrapCaches& caches,
                                                 MailDefaults mailDefaults,
                                                 std::optional<std::int32_t> editId,
                                                 QWidget* parent) {
  FrmAlertCnfg dialog(services, db, caches, std::move(mailDefaults), editId, parent);
  services.dialogs.run(dialog);
  if (dialog.logic().bCancel) return std::nullopt;
  return dialog.logic().gEvtGrpId;
}

}  // namespace cvd::alerts
