/*
 * Offers the group names that the logic loads and deletes the selected one at each press of the
 * button. Kept and Failed leave the row in place; another outcome removes it, and the dialog
 * accepts itself once the list is empty.
 */
#include "suite/console/frm_delete_group.h"

#include "suite/console/ui_frm_delete_group.h"
#include "ui/widgets/cursor.h"

namespace cvd::suite {

FrmDeleteGroup::FrmDeleteGroup(ui::Services services, InventoryTables& tables, bool autoDiscover,
                               QWidget* parent)
    : QDialog(parent),
      ui_(std::make_unique<Ui::FrmDeleteGroup>()),
      logic_(tables, services.prompt, autoDiscover) {
  ui_->setupUi(this);
  const auto names = logic_.load();
  empty_ = names.empty();
  for (const auto& name : names) ui_->lstDelete->addItem(QString::fromStdString(name));
  ui_->cmdDelete->setEnabled(!empty_);
  if (!empty_) ui_->lstDelete->setCurrentRow(0);
  connect(ui_->cmdClose, &QPushButton::clicked, this, &QDialog::reject);
  connect(ui_->cmdDelete, &QPushButton::clicked, this, &FrmDeleteGroup::remove);
}

FrmDeleteGroup::~FrmDeleteGroup() = default;

void FrmDeleteGroup::remove() {
  QListWidgetItem* item = ui_->lstDelete->currentItem();
  if (!item) return;
  DeleteGroupLogic::Outcome outcome;
  {
    ui::BusyCursor hourglass;
    outcome = logic_.remove(item->text().toStdString());
  }
  if (outcome == DeleteGroupLogic::Outcome::Kept) return;
  if (outcome == DeleteGroupLogic::Outcome::Failed) {
    // Nothing turns the button on again, so after a failure the user can only close the dialog.
    ui_->cmdDelete->setEnabled(false);
    return;
  }
  // Deleting a QListWidgetItem also takes it out of its list, so count() below is already one
  // lower.
  delete item;
  if (ui_->lstDelete->count() == 0) {
    accept();
    return;
  }
  ui_->lstDelete->setCurrentRow(0);
}

}  // namespace cvd::suite
