/*
 * Lists the computers that MainLogic offers for removal and hands it the names of the selected
 * rows in one call. The dialog counts as cancelled until that call has returned. Its two buttons
 * are the intended ways out: each sets closing_ first, which closeEvent() checks.
 */
#include "suite/console/frm_delete_systems.h"

#include <QCloseEvent>

#include "suite/console/console_names.h"
#include "suite/console/ui_frm_delete_systems.h"
#include "ui/widgets/cursor.h"

namespace cvd::suite {

FrmDeleteSystems::FrmDeleteSystems(ui::Services services, MainLogic& logic, QWidget* parent)
    : QDialog(parent),
      ui_(std::make_unique<Ui::FrmDeleteSystems>()),
      services_(services),
      logic_(logic) {
  ui_->setupUi(this);
  const auto names = logic_.openRemoval();
  empty_ = names.empty();
  for (const auto& name : names) ui_->lstSystems->addItem(QString::fromStdString(name));
  connect(ui_->lstSystems, &QListWidget::itemSelectionChanged, this,
          [this] { ui_->cmdRemove->setEnabled(!ui_->lstSystems->selectedItems().isEmpty()); });
  connect(ui_->cmdCancel, &QPushButton::clicked, this, [this] {
    closing_ = true;
    reject();
  });
  connect(ui_->cmdRemove, &QPushButton::clicked, this, [this] {
    ui_->cmdRemove->setEnabled(false);
    ui_->cmdCancel->setEnabled(false);
    std::vector<std::string> selected;
    for (int i = 0; i < ui_->lstSystems->count(); ++i)
      if (ui_->lstSystems->item(i)->isSelected())
        selected.push_back(ui_->lstSystems->item(i)->text().toStdString());
    {
      ui::BusyCursor hourglass;
      logic_.removeComputers(selected);
    }
    // Both flags are set before accept(): the caller reads cancelled_ after the dialog ends, and
    // closing_ lets through a close event that ending it may bring.
    cancelled_ = false;
    closing_ = true;
    accept();
  });
}

FrmDeleteSystems::~FrmDeleteSystems() = default;

// With closing_ unset, a close from the title bar is ignored and answered with a message.
void FrmDeleteSystems::closeEvent(QCloseEvent* event) {
  if (closing_) return QDialog::closeEvent(event);
  event->ignore();
  services_.prompt.show({kProgramTitle,
                         "This form will close itself after deleting the selected systems.",
                         ui::Icon::Information});
}

}  // namespace cvd::suite
