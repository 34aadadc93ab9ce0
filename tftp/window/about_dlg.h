// The about box of the TFTP server: the program's name and version and what it serves.
#pragma once

#include <QDialog>
#include <array>
#include <memory>
#include <string>

namespace cvd::tftp {

namespace Ui {
class CAboutDlg;
}

// The program's picture (window icon and about box), from the Adwaita icon theme.
extern const char* const kProgramImage;

// The box's four lines.
std::array<std::string, 4> AboutTexts();

class CAboutDlg : public QDialog {
  Q_OBJECT

 public:
  explicit CAboutDlg(QWidget* parent = nullptr);
  ~CAboutDlg() override;

 private:
  std::unique_ptr<Ui::CAboutDlg> ui_;
};

}  // namespace cvd::tftp
