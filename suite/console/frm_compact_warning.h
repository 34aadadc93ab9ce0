// frmCompactWarning, the box "Compact &Now" shows first: close the other Corvida programs,
// then "&OK" to proceed. "Component&s" ends it with kShowComponents, so that whoever runs it
// can show the installed components and then the box again; every other way out is no.
#pragma once

#include <QDialog>
#include <memory>

namespace cvd::suite {

namespace Ui {
class FrmCompactWarning;
}

class FrmCompactWarning : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kShowComponents = 2;

  explicit FrmCompactWarning(QWidget* parent = nullptr);
  ~FrmCompactWarning() override;

 private:
  std::unique_ptr<Ui::FrmCompactWarning> ui_;
};

}  // namespace cvd::suite
