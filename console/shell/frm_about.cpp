/*
 * Fills the about box from its arguments: the version text is made from the registry, the title
 * comes from the caller, and OK closes it as accepted.
 */
#include "console/shell/frm_about.h"

#include "console/common/console_pictures.h"
#include "console/shell/about_logic.h"
#include "console/shell/ui_frm_about.h"

namespace cvd::console {

FrmAbout::FrmAbout(const reg::Registry& registry, const QString& caption, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::FrmAbout>()) {
  ui_->setupUi(this);
  setWindowTitle(caption);
  ui_->picIcon->setPixmap(ProductPicture(64));
  ui_->freApplication->setTitle(kApplicationFrameCaption);
  ui_->lblVersion->setText(QString::fromStdString(AboutVersionText(registry)));
  ui_->freApplication->setMinimumWidth(260);
  connect(ui_->cmdOK, &QPushButton::clicked, this, &QDialog::accept);
}

// Defined here because the unique_ptr needs the complete Ui::FrmAbout to delete it.
FrmAbout::~FrmAbout() = default;

}  // namespace cvd::console
