#include "console/views/frm_trap_detail.h"

#include <QApplication>
#include <QPalette>

#include "console/common/console_pictures.h"
#include "console/views/ui_frm_trap_detail.h"
#include "ui/widgets/cursor.h"
#include "ui/widgets/display_text.h"

namespace cvd::console {

namespace {

using ui::Q;

}  // namespace

FrmTrapDetail::FrmTrapDetail(db::Connection& db, const traps::TrapCaches& caches,
                             ui::Prompt& prompt, std::function<void()> disableTrapCommands,
                             QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      ui_(std::make_unique<Ui::FrmTrapDetail>()),
      logic_(db, caches, prompt, std::move(disableTrapCommands)) {
  ui_->setupUi(this);
  setAttribute(Qt::WA_DeleteOnClose);
  // The two boxes the user cannot change are drawn grey.
  for (QPlainTextEdit* box : {ui_->txtVarBinds, ui_->txtMoreInformation}) {
    QPalette grey = box->palette();
    grey.setColor(QPalette::Base, grey.color(QPalette::Window));
    box->setPalette(grey);
  }
  connect(ui_->txtUserNotes, &QPlainTextEdit::textChanged, this, [this] { fitNotes(); });
  connect(ui_->cmdPrevious, &QPushButton::clicked, this, [this] { walk(false); });
  connect(ui_->cmdNext, &QPushButton::clicked, this, [this] { walk(true); });
  connect(ui_->cmdOK, &QPushButton::clicked, this, [this] { ok(); });
  connect(ui_->cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
  setFixedSize(sizeHint());
  // Centred in the main window where it fits.
  if (parent) {
    const int left = (parent->width() - width()) / 2;
    const int top = (parent->height() - height()) / 2;
    if (left > 0 && top > 0) move(parent->mapToGlobal(QPoint(left, top)));
  }
}

FrmTrapDetail::~FrmTrapDetail() = default;

void FrmTrapDetail::Form_Activate() {
  if (closing_) return;
  if (!logic_.Activate()) {
    close();
    return;
  }
  showFields();
}

void FrmTrapDetail::Form_Deactivate() {
  if (isVisible()) close();
}

void FrmTrapDetail::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  Form_Activate();
}

void FrmTrapDetail::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  if (event->type() != QEvent::ActivationChange) return;
  // The window fills itself when it is shown and on each walk. Coming back from a message box
  // or from another program refills nothing, so typed notes stay and a warning the fill
  // showed does not come back at once.
  if (isActiveWindow()) return;
  // Another window of the console took over; a message box (modal) or another program does
  // not close the window.
  const QWidget* now = QApplication::activeWindow();
  if (now && now != this && !now->isModal()) Form_Deactivate();
}

void FrmTrapDetail::done(int result) {
  if (!closing_) {
    closing_ = true;
    logic_.Closed();
  }
  QDialog::done(result);
}

void FrmTrapDetail::showFields() {
  const TrapDetailFields& f = logic_.fields();
  ui_->lblDateTime->setText(Q(f.lblDateTime));
  ui_->lblSource->setText(Q(f.lblSource));
  ui_->lblIPAddress->setText(Q(f.lblIPAddress));
  ui_->lblSeverity->setText(Q(f.lblSeverity));
  ui_->lblEnterprise->setText(Q(f.lblEnterprise));
  ui_->lblGeneric->setText(Q(f.lblGeneric));
  ui_->lblTrapID->setText(Q(f.lblTrapID));
  ui_->txtVarBinds->setPlainText(Q(f.txtVarBinds));
  ui_->txtMoreInformation->setPlainText(Q(f.txtMoreInformation));
  ui_->txtUserNotes->setPlainText(Q(f.txtUserNotes));
  const auto images = SeverityImages();
  if (f.icon >= 1 && f.icon <= images.size())
    ui_->picSeverity->setPixmap(images[f.icon - 1].icon.pixmap(16, 16));
  ui_->cmdPrevious->setEnabled(logic_.previousEnabled());
  ui_->cmdNext->setEnabled(logic_.nextEnabled());
}

void FrmTrapDetail::walk(bool forward) {
  if (!(forward ? logic_.Next() : logic_.Previous())) {
    close();
    return;
  }
  showFields();
}

void FrmTrapDetail::ok() {
  bool saved = false;
  {
    ui::BusyCursor hourglass;
    ui_->cmdOK->setEnabled(false);
    ui_->cmdCancel->setEnabled(false);
    saved = logic_.Ok(ui_->txtUserNotes->toPlainText().toStdString());
    ui_->cmdOK->setEnabled(true);
    ui_->cmdCancel->setEnabled(true);
  }
  if (saved) accept();
}

void FrmTrapDetail::fitNotes() {
  // The box takes what EventNotes can hold; what is typed or pasted beyond is dropped.
  const QString typed = ui_->txtUserNotes->toPlainText();
  const QString fitted = Q(FitNotes(typed.toStdString()));
  if (fitted == typed) return;
  QSignalBlocker quiet(ui_->txtUserNotes);
  ui_->txtUserNotes->setPlainText(fitted);
  ui_->txtUserNotes->moveCursor(QTextCursor::End);
}

}  // namespace cvd::console
