// frmFilters, the "Filter Traps" window: the console's trap filters, added and edited through
// the filter dialog and removed here; every change is written when the window closes, however
// it is closed. Its controls are laid out in frm_filters.ui; what they hold and what each
// button does is FilterListLogic's.
#pragma once

#include <QDialog>
#include <memory>
#include <optional>

#include "console/categories/filter_list_logic.h"
#include "console/categories/filter_rows_model.h"
#include "ui/widgets/double_click.h"
#include "ui/widgets/services.h"

namespace cvd::categories {

namespace Ui {
class FrmFilters;
}

class FrmFilters : public QDialog {
  Q_OBJECT

 public:
  // `resetViews` reloads the Systems window and the live trap windows after a change.
  FrmFilters(ui::Services services, db::Connection& db, traps::TrapCaches& caches,
             ResetViewsFn resetViews, QWidget* parent = nullptr);
  ~FrmFilters() override;

  // Every way of closing ends here; the save at close may keep the window open.
  void done(int result) override;

 private:
  std::optional<FilterValues> runFilterInfo(bool bEdit, const FilterValues& values);
  std::optional<int> selectedRow() const;
  void showRows();

  ui::Services services_;
  db::Connection& db_;
  std::unique_ptr<Ui::FrmFilters> ui_;
  FilterListLogic logic_;
  FilterRowsModel model_;
  std::optional<ui::LeftDoubleClick> doubleClick_;
};

}  // namespace cvd::categories
