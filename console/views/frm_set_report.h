// frmSetReport, "Select Report / History Parameters": the name, criteria and time range of a
// history window, or its criteria read-only ("Report / History Parameters"). See criteria_dialog.h.
#pragma once

#include <memory>

#include "console/views/criteria_dialog.h"

namespace cvd::console {

namespace Ui {
class FrmSetReport;
}

class FrmSetReport : public CriteriaDialog {
  Q_OBJECT

 public:
  FrmSetReport(db::Connection& db, const ConsoleContext& context, const ui::Clock& clock,
               const WindowCriteria& criteria, const QString& windowName,
               QWidget* parent = nullptr);
  ~FrmSetReport() override;

 private:
  std::unique_ptr<Ui::FrmSetReport> ui_;
};

}  // namespace cvd::console
