/*
 * Fills an about box once, in its constructor, with the support program's version and the support
 * address from the context, and closes it as accepted on OK.
 */
#include "suite/support/frm_about.h"

#include "suite/support/system_facts.h"
#include "suite/support/ui_frm_about.h"

namespace cvd::support {

FrmAbout::FrmAbout(SupportContext& context, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::FrmAbout>()) {
  ui_->setupUi(this);
  ui_->lblTitle->setText(kSupportTitle);
  // The version is appended to the label's text from the form, which serves as its prefix.
  ui_->lblVersion->setText(ui_->lblVersion->text() + QString::fromStdString(getFileVersionText(
                                                         context.programFolder / "cvdSupport")));
  const char* contact[] = {"Halcyra Corporation", "Customer support",
                           "Web: http://www.halcyra.com/support",
                           "E-mail: ", "This program is protected by copyright law."};
  ui_->Label1->setText(contact[0]);
  ui_->Label2->setText(contact[1]);
  ui_->Label3->setText(contact[2]);
  ui_->Label4->setText(contact[3] + QString::fromStdString(context.supportAddress));
  ui_->Label5->setText(contact[4]);
  connect(ui_->cmdOK, &QPushButton::clicked, this, &QDialog::accept);
}

// Defined here, where Ui::FrmAbout is a complete type, because the unique_ptr needs that to delete
// it.
FrmAbout::~FrmAbout() = default;

}  // namespace cvd::support
