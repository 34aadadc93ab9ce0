/*
 * Supplies the layout for the report form of CriteriaDialog, which is told its form in the
 * constructor.
 */
#include "console/views/frm_set_report.h"

#include "console/views/ui_frm_set_report.h"

namespace cvd::console {

FrmSetReport::FrmSetReport(db::Connection& db, const ConsoleContext& context,
                           const ui::Clock& clock, const WindowCriteria& criteria,
                           const QString& windowName, QWidget* parent)
    : CriteriaDialog(CriteriaForm::Report, db, context, clock, criteria, windowName, parent),
      ui_(std::make_unique<Ui::FrmSetReport>()) {
  ui_->setupUi(this);
  // Called after setupUi, when the widgets exist; the base constructor is too early.
  wire();
}

FrmSetReport::~FrmSetReport() = default;

}  // namespace cvd::console
