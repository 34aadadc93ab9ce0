// frmNewWindParams, "Select Window Parameters": the name and criteria of a new live trap
// window, or a window's criteria read-only ("Window Parameters"). See criteria_dialog.h.
#pragma once

#include <memory>

#include "console/views/criteria_dialog.h"

namespace cvd::console {

namespace Ui {
class FrmNewWindParams;
}

class FrmNewWindParams : public CriteriaDialog {
  Q_OBJECT

 public:
  FrmNewWindParams(db::Connection& db, const ConsoleContext& context, const ui::Clock& clock,
                   const WindowCriteria& criteria, const QString& windowName,
                   QWidget* parent = nullptr);
  ~FrmNewWindParams() override;

 private:
  std::unique_ptr<Ui::FrmNewWindParams> ui_;
};

}  // namespace cvd::console
