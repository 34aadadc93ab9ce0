/*
 * Fetches the domains while the dialog is being built, then passes the chosen domain and system
 * type to MainLogic. busy() and ready() bracket the slow work by switching the inputs off and on
 * and showing the status. A background addition closes the dialog at once, a foreground one when
 * it returns.
 */
#include "suite/console/frm_add_group.h"

#include <QCoreApplication>

#include "suite/console/ui_frm_add_group.h"
#include "ui/widgets/cursor.h"

namespace cvd::suite {

FrmAddGroup::FrmAddGroup(ui::Services, CvdUtil&, MainLogic& logic, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::FrmAddGroup>()), logic_(logic) {
  ui_->setupUi(this);
  ui_->lblProgress->setBackgroundRole(QPalette::ToolTipBase);
  ui_->lblProgress->setForegroundRole(QPalette::ToolTipText);
  // Entries go in by table order, because add() uses the list index to look up the mask.
  for (const auto& type : kSystemTypes) ui_->cboSysType->addItem(type.text);
  {
    ui::BusyCursor hourglass;
    busy("Retriving Domain Names");
    domains_ = logic_.openDomainChoice();
  }
  // The same order as domains_, since the index selected here is passed on together with that
  // list.
  for (const auto& domain : domains_) ui_->cboDomains->addItem(QString::fromStdString(domain));
  ready();
  connect(ui_->cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(ui_->cmdAdd, &QPushButton::clicked, this, &FrmAddGroup::add);
}

FrmAddGroup::~FrmAddGroup() = default;

void FrmAddGroup::busy(const std::string& text) {
  for (QWidget* w : std::initializer_list<QWidget*>{
           ui_->cboDomains, ui_->cboSysType, ui_->optBackGround, ui_->optForeGround, ui_->cmdAdd})
    w->setEnabled(false);
  ui_->lblProgress->setText(QString::fromStdString("Status: " + text));
  // Painted at once, as a blocking call that follows would hold back the normal update.
  repaint();
}

// Must list the same widgets as busy(), or one left out would stay disabled.
void FrmAddGroup::ready() {
  for (QWidget* w : std::initializer_list<QWidget*>{
           ui_->cboDomains, ui_->cboSysType, ui_->optBackGround, ui_->optForeGround, ui_->cmdAdd})
    w->setEnabled(true);
  // Only after enabling, because a disabled button cannot take the focus.
  ui_->cmdAdd->setFocus();
  ui_->lblProgress->setText("Status: Ready");
}

void FrmAddGroup::add() {
  const int selected = ui_->cboDomains->currentIndex();
  const int mask = kSystemTypes[ui_->cboSysType->currentIndex()].mask;
  if (ui_->optBackGround->isChecked()) {
    busy("...");
    logic_.addDomainsInBackground(domains_, selected, mask);
    // Set before the dialog closes, so that the caller finds it when the run returns.
    background_ = true;
    accept();
    return;
  }
  // The window repaints and answers between looks at the library's thread; the thread itself
  // cannot be stopped, so Cancel stays usable only to close the dialog afterwards.
  logic_.addDomainsInForeground(
      domains_, selected, mask, [] { QCoreApplication::processEvents(); },
      [this](const std::string& text) { busy(text); });
  ready();
  accept();
}

}  // namespace cvd::suite
