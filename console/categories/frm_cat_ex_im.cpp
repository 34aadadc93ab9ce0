/*
 * Lists the names that the export logic has loaded and hands the rows selected there, with the
 * file the user chose, back to that logic. Rows travel as positions, so the list must stay in the
 * order of lstCat(). The state of the Export button follows the number of selected rows.
 */
#include "console/categories/frm_cat_ex_im.h"

#include <QFileDialog>

#include "console/categories/ui_frm_cat_ex_im.h"
#include "ui/widgets/cursor.h"

namespace cvd::categories {

ChooseExportFile SaveFileDialog() {
  return [](QWidget& owner) -> std::optional<std::string> {
    const QString file = QFileDialog::getSaveFileName(
        &owner, QStringLiteral("Select Export File"), QStringLiteral("*.cvdcat"),
        QStringLiteral("Corvida Group Files (*.cvdcat)"));
    // Qt returns an empty string when the dialog is cancelled; callers get nullopt instead.
    if (file.isEmpty()) return std::nullopt;
    return file.toStdString();
  };
}

FrmCatExIm::FrmCatExIm(db::Connection& db, ui::Prompt& prompt, ExportFunction exportCategory,
                       ChooseExportFile chooseFile, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      ui_(std::make_unique<Ui::FrmCatExIm>()),
      logic_(db, prompt, std::move(exportCategory)),
      chooseFile_(std::move(chooseFile)) {
  ui_->setupUi(this);
  connect(ui_->cmdExport, &QPushButton::clicked, this, &FrmCatExIm::exportSelected);
  connect(ui_->cmdClose, &QPushButton::clicked, this, &QDialog::reject);
  connect(ui_->lstCat, &QTreeWidget::itemSelectionChanged, this, [this] {
    ui_->cmdExport->setEnabled(
        logic_.exportEnabled(static_cast<std::size_t>(ui_->lstCat->selectedItems().size())));
  });
  ui::BusyCursor hourglass;
  logic_.Load();
  for (const auto& name : logic_.lstCat())
    ui_->lstCat->addTopLevelItem(new QTreeWidgetItem(QStringList{QString::fromStdString(name)}));
  if (ui_->lstCat->topLevelItemCount() > 0) {
    ui_->lstCat->clearSelection();
    ui_->lstCat->setCurrentItem(ui_->lstCat->topLevelItem(0));
  }
  // Set here as well because an empty list sends no selection signal, which would leave the button
  // as the form designed it.
  ui_->cmdExport->setEnabled(
      logic_.exportEnabled(static_cast<std::size_t>(ui_->lstCat->selectedItems().size())));
}

FrmCatExIm::~FrmCatExIm() = default;

void FrmCatExIm::exportSelected() {
  // Asked before the hourglass is shown, so the file dialog has a normal cursor. A cancelled
  // choice is not dropped here: Export() receives the empty optional.
  const auto file = chooseFile_(*this);
  std::vector<int> rows;
  for (auto* item : ui_->lstCat->selectedItems())
    rows.push_back(ui_->lstCat->indexOfTopLevelItem(item));
  ui::BusyCursor hourglass;
  logic_.Export(rows, file);
}

}  // namespace cvd::categories
