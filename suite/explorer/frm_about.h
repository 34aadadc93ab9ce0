// frmAbout, the system explorer's about box: its name and the version its program states.
#pragma once

#include <QDialog>
#include <filesystem>
#include <memory>

namespace cvd::explorer {

namespace Ui {
class FrmAbout;
}

class FrmAbout : public QDialog {
 public:
  // `program` is the explorer's own program file.
  explicit FrmAbout(const std::filesystem::path& program, QWidget* parent = nullptr);
  ~FrmAbout() override;

 private:
  std::unique_ptr<Ui::FrmAbout> ui_;
};

}  // namespace cvd::explorer
