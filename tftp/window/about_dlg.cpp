/*
 * Fills the about box from AboutTexts and the program image once, in the constructor.
 */
#include "tftp/window/about_dlg.h"

#include <QPixmap>

#include "tftp/window/ui_about_dlg.h"

namespace cvd::tftp {

const char* const kProgramImage = "/usr/share/icons/Adwaita/48x48/places/network-server.png";

std::array<std::string, 4> AboutTexts() {
  return {"Vantorel TFTP Server", std::string("Version ") + CVD_TFTP_VERSION,
          "Serves files to radios and other TFTP clients",
          "(RFC 1350 with the blksize, timeout and tsize options)."};
}

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent), ui_(std::make_unique<Ui::CAboutDlg>()) {
  ui_->setupUi(this);
  // QPixmap is null if the image file can't be loaded, and the label then shows no picture.
  ui_->imgIcon->setPixmap(QPixmap(kProgramImage));
  const auto texts = AboutTexts();
  QLabel* labels[] = {ui_->lblText1000, ui_->lblText1001, ui_->lblText1002, ui_->lblText1003};
  for (size_t i = 0; i < texts.size(); ++i) labels[i]->setText(QString::fromStdString(texts[i]));
}

// Defined here, where Ui::CAboutDlg is a complete type, which unique_ptr needs to delete it.
CAboutDlg::~CAboutDlg() = default;

}  // namespace cvd::tftp
