/*
 * Fills the about box once, at construction, and wires its two buttons: one shows the contact text
 * through the prompt and leaves the box open, the other accepts the dialog and so closes it.
 */
#include "mib/oidscope/frm_about.h"

#include <QApplication>
#include <QStyle>

#include "mib/oidscope/scope_texts.h"
#include "mib/oidscope/ui_frm_about.h"

namespace cvd::oidscope {

FrmAbout::FrmAbout(const std::string& version, ui::Prompt& prompt, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::FrmAbout>()) {
  ui_->setupUi(this);
  ui_->picIcon->setPixmap(QIcon(":/oidscope/find.png").pixmap(48, 48));
  ui_->lblTitle->setText(kProgramTitle);
  ui_->lblVersion->setText(QString::fromStdString(version));
  // The handler holds prompt by reference, so prompt must outlive the dialog.
  connect(ui_->cmdConInfo, &QPushButton::clicked, this, [&prompt] {
    prompt.show({kProgramTitle, kContactInfo, ui::Icon::None, ui::Buttons::Ok});
  });
  connect(ui_->cmdOK, &QPushButton::clicked, this, &QDialog::accept);
}

FrmAbout::~FrmAbout() = default;

}  // namespace cvd::oidscope
