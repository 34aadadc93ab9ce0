/*
 * Connects the filter list's buttons and double-clicks to the list logic and shows its rows
 * through the table model. Each action returns whether the list changed, and the rows are redrawn
 * just then. The logic calls back into the window when it needs the filter dialog. Nothing is
 * saved until done(), which asks the logic to write the changes before the window may close.
 */
#include "console/categories/frm_filters.h"

#include <QHeaderView>

#include "console/categories/frm_filter_info.h"
#include "console/categories/ui_frm_filters.h"
#include "ui/widgets/cursor.h"
#include "ui/widgets/display_text.h"

namespace cvd::categories {

// Members are built in the order of their declaration: model_ refers to logic_ and must follow it.
// The callback given to the logic captures this and is first used when a filter is added or
// edited, after the window is complete.
FrmFilters::FrmFilters(ui::Services services, db::Connection& db, traps::TrapCaches& caches,
                       ResetViewsFn resetViews, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      services_(services),
      db_(db),
      ui_(std::make_unique<Ui::FrmFilters>()),
      logic_(
          db, caches, services.prompt,
          [this](bool bEdit, const FilterValues& values) { return runFilterInfo(bEdit, values); },
          std::move(resetViews)),
      model_(logic_) {
  ui_->setupUi(this);
  ui_->lblHelp->setText(ui::DisplayText(kFiltersHelpText));
  ui_->lvEvtFilters->setModel(&model_);
  ui_->lvEvtFilters->header()->setStretchLastSection(true);
  // A left double-click edits the filter under the pointer.
  doubleClick_.emplace(*ui_->lvEvtFilters, [this](const QModelIndex& under) {
    if (logic_.Edit(under.row())) showRows();
  });
  connect(ui_->cmdAdd, &QPushButton::clicked, this, [this] {
    if (logic_.Add()) showRows();
  });
  connect(ui_->cmdEdit, &QPushButton::clicked, this, [this] {
    if (logic_.Edit(selectedRow())) showRows();
  });
  connect(ui_->cmdRemove, &QPushButton::clicked, this, [this] {
    if (logic_.Remove(selectedRow())) showRows();
  });
  connect(ui_->cmdOK, &QPushButton::clicked, this, &QDialog::accept);

  logic_.Load();
  showRows();
  setFixedSize(sizeHint());
}

FrmFilters::~FrmFilters() = default;

// Runs the dialog to its end and copies the values out before the dialog is destroyed on return.
std::optional<FilterValues> FrmFilters::runFilterInfo(bool bEdit, const FilterValues& values) {
  FrmFilterInfo dialog(db_, services_.prompt, bEdit, values, this);
  services_.dialogs.run(dialog);
  if (dialog.logic().bCancelled) return std::nullopt;
  return dialog.logic().values;
}

std::optional<int> FrmFilters::selectedRow() const {
  const QModelIndexList rows = ui_->lvEvtFilters->selectionModel()->selectedRows();
  if (rows.isEmpty()) return std::nullopt;
  return rows.first().row();
}

// The reset clears the view's selection, so its position is read first and put back after. With
// three rows, removing row 0 selects the former row 1; removing row 2 selects nothing, since 2 < 2
// fails. The last column is left out because it stretches.
void FrmFilters::showRows() {
  const std::optional<int> selected = selectedRow();
  model_.reload();
  for (int column = 0; column < model_.columnCount() - 1; ++column)
    ui_->lvEvtFilters->resizeColumnToContents(column);
  if (selected && *selected < model_.rowCount())
    ui_->lvEvtFilters->setCurrentIndex(model_.index(*selected, 0));
}

void FrmFilters::done(int result) {
  {
    ui::BusyCursor hourglass;
    // Returning without the base call keeps the window open; accept and reject both pass through
    // here. The block ends the hourglass before the window closes.
    if (!logic_.Close()) return;
  }
  QDialog::done(result);
}


}  // namespace cvd::categories
