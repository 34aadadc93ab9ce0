/*
 * Supplies the layout for the new-window form of CriteriaDialog, which is told its form in the
 * constructor.
 */
#include "console/views/frm_new_wind_params.h"

#include "console/views/ui_frm_new_wind_params.h"

namespace cvd::console {

FrmNewWindParams::FrmNewWindParams(db::Connection& db, const ConsoleContext& context,
                                   const ui::Clock& clock, const WindowCriteria& criteria,
                                   const QString& windowName, QWidget* parent)
    : CriteriaDialog(CriteriaForm::NewWindow, db, context, clock, criteria, windowName, parent),
      ui_(std::make_unique<Ui::FrmNewWindParams>()) {
  ui_->setupUi(this);
  // Called after setupUi, when the widgets exist; the base constructor would be too early.
  wire();
}

FrmNewWindParams::~FrmNewWindParams() = default;

}  // namespace cvd::console
