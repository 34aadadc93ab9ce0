/*
 * Fills in the dialog's message and first option caption when it is built, and writes the choice
 * to the shared context before accept() ends the dialog.
 */
#include "console/views/frm_view_options.h"

#include "console/views/ui_frm_view_options.h"
#include "console/views/view_options_logic.h"

namespace cvd::console {

FrmViewOptions::FrmViewOptions(ConsoleContext& context, std::int32_t NoofEvts, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::FrmViewOptions>()), context_(context) {
  ui_->setupUi(this);
  // Qt shows a line break as "\n"; the message keeps its carriage return.
  ui_->lblMsg->setText(QString::fromStdString(ViewOptionsMessage(NoofEvts)).replace('\r', '\n'));
  ui_->opt_0->setText(QString::fromStdString(RecentTrapsCaption(context.gMaxViewTraps)));
  connect(ui_->cmdOK, &QPushButton::clicked, this, [this] {
    context_.gViewOption = ViewOptionOnOk(ui_->opt_0->isChecked());
    accept();
  });
}

// Defined here because unique_ptr needs the complete Ui::FrmViewOptions to delete it.
FrmViewOptions::~FrmViewOptions() = default;

}  // namespace cvd::console
