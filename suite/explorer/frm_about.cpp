/*
 * Fills in the about box once, in the constructor, by appending the program's version to the
 * version label's designed text, and closes it through the OK button.
 */
#include "suite/explorer/frm_about.h"

#include "platform/fileversion/file_version.h"
#include "suite/explorer/ui_frm_about.h"

namespace cvd::explorer {

FrmAbout::FrmAbout(const std::filesystem::path& program, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::FrmAbout>()) {
  ui_->setupUi(this);
  auto version = fileversion::ReadFileVersion(program).value_or(fileversion::FileVersion{});
  // The two halves of mostSignificant are shown as separate numbers: 0x00020005 is appended as
  // "2.5".
  ui_->lblVersion->setText(
      ui_->lblVersion->text() +
      QString("%1.%2").arg(version.mostSignificant >> 16).arg(version.mostSignificant & 0xFFFF));
  connect(ui_->cmdOK, &QPushButton::clicked, this, &QDialog::accept);
}

FrmAbout::~FrmAbout() = default;

}  // namespace cvd::explorer
