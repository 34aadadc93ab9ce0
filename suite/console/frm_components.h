// frmComponents, "Corvida Components": the suite's components with the versions installed.
// The list never keeps the focus; "&OK" has it.
#pragma once

#include <QDialog>
#include <memory>

#include "suite/console/component_rows_model.h"

namespace cvd::suite {

namespace Ui {
class FrmComponents;
}

class FrmComponents : public QDialog {
  Q_OBJECT

 public:
  explicit FrmComponents(std::vector<ComponentRow> rows, QWidget* parent = nullptr);
  ~FrmComponents() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::unique_ptr<Ui::FrmComponents> ui_;
  ComponentRowsModel rows_;
};

}  // namespace cvd::suite
