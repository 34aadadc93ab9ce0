/*
 * Shows the wizard logic's two pages, the category's name and description and the trap criteria,
 * in one window. Each step runs in the logic with the buttons disabled, then showState() copies
 * the outcome back to the widgets. The caller sets the starting mode and names on the logic before
 * the window is shown, because the first show activates it.
 */
#include "console/categories/frm_trp_cat_wiz.h"

#include <QApplication>
#include <QKeyEvent>

#include "console/categories/ui_frm_trp_cat_wiz.h"
#include "console/common/trap_selection_panel.h"
#include "ui/widgets/display_text.h"

namespace cvd::categories {

namespace {

using ui::Q;

}  // namespace

FrmTrpCatWiz::FrmTrpCatWiz(db::Connection& db, traps::TrapCaches& caches, CategoryWork& work,
                           ui::Prompt& prompt, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      ui_(std::make_unique<Ui::FrmTrpCatWiz>()),
      logic_(db, caches, work, prompt) {
  ui_->setupUi(this);
  ui_->trapSelection->attach(logic_.panel());
  ui_->cmdAdd->hide();
  for (QObject* box :
       {static_cast<QObject*>(ui_->txtCatName), static_cast<QObject*>(ui_->txtCatDescription),
        static_cast<QObject*>(ui_->txtDescription)})
    box->installEventFilter(this);
  // A newly chosen trap changes just the description text; a full showState() would refresh the
  // panel that sent the signal.
  connect(ui_->trapSelection, &console::TrapSelectionPanel::trapChosen, this,
          [this](int) { ui_->txtDescription->setPlainText(Q(logic_.txtDescription())); });
  connect(ui_->cmdAdd, &QPushButton::clicked, this, [this] {
    setButtonsEnabled(false);
    logic_.Add();
    setButtonsEnabled(true);
    showState();
  });
  connect(ui_->cmdNextFinish, &QPushButton::clicked, this, [this] { nextFinish(); });
  connect(ui_->cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
}

FrmTrpCatWiz::~FrmTrpCatWiz() = default;

void FrmTrpCatWiz::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Activation happens once; showing the window again keeps the page and the entries.
  if (activated_) return;
  activated_ = true;
  setButtonsEnabled(false);
  logic_.Activate();
  setButtonsEnabled(true);
  showState();
}

// Overwrites the boxes with the logic's values, so text typed there must have been copied to the
// logic first, as nextFinish() does.
void FrmTrpCatWiz::showState() {
  setWindowTitle(Q(logic_.caption()));
  ui_->picForms->setCurrentIndex(logic_.categoryPage() ? 0 : 1);
  ui_->lblInfo1->setText(Q(logic_.lblInfo1()));
  ui_->lblInfo2->setText(Q(logic_.lblInfo2()));
  ui_->txtCatName->setText(Q(logic_.txtCatName));
  ui_->txtCatName->setEnabled(logic_.nameEnabled());
  // Setting the same text again would move the cursor to the start and clear the undo history.
  if (ui_->txtCatDescription->toPlainText() != Q(logic_.txtCatDescription))
    ui_->txtCatDescription->setPlainText(Q(logic_.txtCatDescription));
  ui_->cmdNextFinish->setText(Q(logic_.nextFinishText()));
  ui_->cmdAdd->setVisible(logic_.addVisible());
  ui_->txtDescription->setPlainText(Q(logic_.txtDescription()));
  ui_->trapSelection->refresh();
}

// Qt keeps override cursors on a stack, so each call with false must be matched by exactly one
// with true, or the wait cursor stays.
void FrmTrpCatWiz::setButtonsEnabled(bool enabled) {
  if (enabled)
    QApplication::restoreOverrideCursor();
  else
    QApplication::setOverrideCursor(Qt::WaitCursor);
  for (QPushButton* button : {ui_->cmdAdd, ui_->cmdNextFinish, ui_->cmdCancel})
    button->setEnabled(enabled);
}

void FrmTrpCatWiz::nextFinish() {
  logic_.txtCatName = ui_->txtCatName->text().toStdString();
  logic_.txtCatDescription = ui_->txtCatDescription->toPlainText().toStdString();
  // Remembered before NextFinish(), which may change the page; comparing before and after tells a
  // return to the name page from an ordinary step.
  const bool onCriteria = !logic_.categoryPage();
  setButtonsEnabled(false);
  const bool done = logic_.NextFinish();
  setButtonsEnabled(true);
  if (done) {
    accept();
    return;
  }
  showState();
  // A Finish refused for the category's name: the name is there to be typed anew.
  if (onCriteria && logic_.categoryPage()) {
    // Must follow showState(), which turns to the page with this box and sets its text; a
    // selection made earlier would be lost.
    ui_->txtCatName->setFocus();
    ui_->txtCatName->selectAll();
  }
}

bool FrmTrpCatWiz::eventFilter(QObject* watched, QEvent* event) {
  // The apostrophe would end up in the stored names and texts; the boxes drop it.
  if (event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->text() == QStringLiteral("'"))
    return true;
  return QDialog::eventFilter(watched, event);
}

}  // namespace cvd::categories
