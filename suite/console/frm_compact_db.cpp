/*
 * Shows CompactDbLogic's state and passes the user's edits and clicks to it. After each action
 * showState() copies the whole state into the widgets, so they hold no state of their own to keep
 * in step. Compaction runs inside the button's click handler; the progress callback repaints and
 * processes events meanwhile, and closeEvent() and reject() keep the dialog open until it is over.
 */
#include "suite/console/frm_compact_db.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QRegularExpressionValidator>

#include "suite/console/frm_compact_warning.h"
#include "suite/console/frm_components.h"
#include "suite/console/ui_frm_compact_db.h"

namespace cvd::suite {

FrmCompactDB::FrmCompactDB(ui::Services services, reg::Registry registry,
                           std::vector<HoldingService> holders, CompactionHooks hooks,
                           std::function<db::Connection*()> connection,
                           std::function<std::vector<ComponentRow>()> components, QWidget* parent)
    : QDialog(parent),
      ui_(std::make_unique<Ui::FrmCompactDB>()),
      dialogs_(services.dialogs),
      components_(std::move(components)),
      logic_(
          std::move(registry), services.prompt, std::move(holders), std::move(hooks),
          [connection]() -> std::int64_t {
            db::Connection* open = connection();
            // Without an open connection the size counts as 0.
            return open ? DatabaseSize(*open) : 0;
          },
          [this] {
            // Uses the widgets and logic_ itself, so it may run only once setupUi() is done;
            // load() comes after that for this reason.
            showState();
            QCoreApplication::processEvents();
          },
          [this] { return confirm(); }) {
  ui_->setupUi(this);
  for (QLabel* line : {ui_->lblInfo, ui_->lblProgress}) {
    line->setBackgroundRole(QPalette::ToolTipBase);
    QPalette palette = line->palette();
    palette.setColor(QPalette::WindowText, Qt::blue);
    line->setPalette(palette);
  }
  // Allows an empty box up to four digits, that is at most 9999.
  ui_->txtSize->setValidator(
      new QRegularExpressionValidator(QRegularExpression("[0-9]{0,4}"), ui_->txtSize));
  logic_.load();
  showState();
  // textEdited reports the user's typing only, so the setText() in showState() does not come back
  // here.
  connect(ui_->txtSize, &QLineEdit::textEdited, this, [this](const QString& text) {
    logic_.sizeEdited(text.toStdString());
    showState();
  });
  connect(ui_->cmdSave, &QPushButton::clicked, this, [this] {
    if (!logic_.save()) {
      // Calls the base directly and so passes by the compacting check of the override.
      QDialog::reject();
      return;
    }
    showState();
  });
  connect(ui_->cmdCompact, &QPushButton::clicked, this, [this] {
    logic_.compactNow();
    showState();
    // The size box took the focus while the buttons were off; its selected text would still
    // look like the focus there.
    ui_->txtSize->deselect();
    ui_->cmdClose->setFocus();
  });
  connect(ui_->cmdClose, &QPushButton::clicked, this, &QDialog::reject);
  ui_->cmdClose->setFocus();
}

FrmCompactDB::~FrmCompactDB() = default;

bool FrmCompactDB::confirm() {
  FrmCompactWarning warning(this);
  int answer;
  // Each visit to the components dialog brings the warning back; only OK or a refusal leaves the
  // loop.
  while ((answer = dialogs_.run(warning)) == FrmCompactWarning::kShowComponents) {
    FrmComponents components(components_ ? components_() : std::vector<ComponentRow>{}, &warning);
    dialogs_.run(components);
  }
  return answer == QDialog::Accepted;
}

void FrmCompactDB::showState() {
  const CompactDbState& s = logic_.state();
  // Written only when different, because setText() moves the cursor to the end and would disturb
  // typing in the middle.
  if (ui_->txtSize->text().toStdString() != s.size)
    ui_->txtSize->setText(QString::fromStdString(s.size));
  ui_->txtSize->setEnabled(s.sizeEnabled);
  ui_->lblCurSize->setText(QString::fromStdString(s.currentSize));
  ui_->lblInfo->setText(QString::fromStdString(s.info));
  ui_->lblProgress->setText(QString::fromStdString(s.progress));
  ui_->pbProgress->setValue(s.percent);
  ui_->fraSizeLimit->setVisible(!s.compacting);
  ui_->fraCompacting->setVisible(s.compacting);
  if (s.compacting != compactingShown_) {
    // The two frames share one place: the dialog takes the size of the one shown, so the
    // size limit is not left stretched to the progress frame's height afterwards.
    compactingShown_ = s.compacting;
    // The layout must take in the changed visibility before sizeHint() is read, or the old frame's
    // size would be used.
    layout()->activate();
    resize(sizeHint().expandedTo(minimumSizeHint()));
  }
  ui_->cmdSave->setEnabled(s.saveEnabled);
  ui_->cmdCompact->setEnabled(s.compactEnabled);
  ui_->cmdClose->setEnabled(s.closeEnabled);
}

void FrmCompactDB::closeEvent(QCloseEvent* event) {
  if (logic_.state().compacting) {
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

// Escape and the Close button arrive here rather than in closeEvent(), so the check is needed in
// both places.
void FrmCompactDB::reject() {
  if (!logic_.state().compacting) QDialog::reject();
}

}  // namespace cvd::suite
