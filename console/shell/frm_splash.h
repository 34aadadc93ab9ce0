// frmSplash: the product picture the console shows while it starts. It has no controls.
#pragma once

#include <QWidget>

namespace cvd::console {

class FrmSplash : public QWidget {
  Q_OBJECT

 public:
  FrmSplash();

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace cvd::console
