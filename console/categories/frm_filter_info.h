// frmFilterInfo, the "Trap Filter" dialog: the criteria of one trap filter, in the shared
// trap-criteria panel. The filter list makes it with the values to edit, runs it through the
// dialog runner and reads back the logic's members:
//
//   FrmFilterInfo dialog(db, prompt, bEdit, values, &list);
//   services.dialogs.run(dialog);
//   if (!dialog.logic().bCancelled) use(dialog.logic().values);
#pragma once

#include <QDialog>
#include <memory>

#include "console/categories/filter_info_logic.h"

namespace cvd::categories {

namespace Ui {
class FrmFilterInfo;
}

class FrmFilterInfo : public QDialog {
  Q_OBJECT

 public:
  FrmFilterInfo(db::Connection& db, ui::Prompt& prompt, bool bEdit, const FilterValues& values,
                QWidget* parent = nullptr);
  ~FrmFilterInfo() override;

  FilterInfoLogic& logic() { return logic_; }

 protected:
  // The first activation fills the lists, with the hourglass and both buttons disabled.
  void showEvent(QShowEvent* event) override;

 private:
  void ok();

  std::unique_ptr<Ui::FrmFilterInfo> ui_;
  FilterInfoLogic logic_;
};

}  // namespace cvd::categories
