/*
 * Lists the groups once, at construction, and keeps the choice to be read after the dialog closes.
 * Only the Edit button stores a name and clears cancelled_, so closing in another way counts as
 * cancelled.
 */
#include "suite/console/frm_manual_groups.h"

#include "suite/console/ui_frm_manual_groups.h"

namespace cvd::suite {

FrmManualGroups::FrmManualGroups(ui::Services services, InventoryTables& tables, bool autoDiscover,
                                 QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::FrmManualGroups>()) {
  ui_->setupUi(this);
  const auto groups = OpenGroupChooser(tables, services.prompt, autoDiscover);
  empty_ = groups.empty();
  for (const auto& [name, description] : groups)
    new QTreeWidgetItem(ui_->lvGroups,
                        {QString::fromStdString(name), QString::fromStdString(description)});
  // The first group is preselected, so Edit works without a click in the list.
  if (!empty_) ui_->lvGroups->setCurrentItem(ui_->lvGroups->topLevelItem(0));
  ui_->lvGroups->resizeColumnToContents(0);
  connect(ui_->cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(ui_->cmdEdit, &QPushButton::clicked, this, [this] {
    QTreeWidgetItem* item = ui_->lvGroups->currentItem();
    // With no current item, as in an empty list, Edit does nothing and the dialog stays open.
    if (!item) return;
    groupName_ = item->text(0).toStdString();
    cancelled_ = false;
    accept();
  });
}

FrmManualGroups::~FrmManualGroups() = default;

}  // namespace cvd::suite
