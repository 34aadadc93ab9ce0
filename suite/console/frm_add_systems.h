// frmAddSystems, "Add Computer(s)": one computer by name or address, the computers of
// domains, or the computers of a subnet.
#pragma once

#include <QDialog>
#include <memory>

namespace cvd::suite {

namespace Ui {
class FrmAddSystems;
}

class FrmAddSystems : public QDialog {
  Q_OBJECT

 public:
  explicit FrmAddSystems(QWidget* parent = nullptr);
  ~FrmAddSystems() override;

  bool cancelled() const { return cancelled_; }
  // 1 one computer, 2 the computers of domains, 3 the computers of a subnet.
  int singleSys() const { return singleSys_; }

 private:
  std::unique_ptr<Ui::FrmAddSystems> ui_;
  bool cancelled_ = true;
  int singleSys_ = 1;
};

}  // namespace cvd::suite
