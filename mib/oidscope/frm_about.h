// frmAbout, the about box of the MIB compiler window: title, version and the maker's notice.
#pragma once

#include <QDialog>
#include <memory>
#include <string>

#include "ui/prompt.h"

namespace cvd::oidscope {

namespace Ui {
class FrmAbout;
}

class FrmAbout : public QDialog {
  Q_OBJECT

 public:
  // `version` is the whole version line ("Version 2.0.2"); Contact Info shows through `prompt`.
  FrmAbout(const std::string& version, ui::Prompt& prompt, QWidget* parent = nullptr);
  ~FrmAbout() override;

 private:
  std::unique_ptr<Ui::FrmAbout> ui_;
};

// The maker's contact details that Contact Info shows.
inline constexpr const char* kContactInfo =
    "Halcyra\rNetwork Management Division\r\rE-mail: support@halcyra.example\r"
    "Web: http://www.halcyra.com/";

}  // namespace cvd::oidscope
