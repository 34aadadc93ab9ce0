// frmSplash: the console's picture, borderless and centred on the screen, while start-up
// reads its settings and connects. It has no controls.
#pragma once

#include <QWidget>
#include <memory>

namespace cvd::suite {

namespace Ui {
class FrmSplash;
}

class FrmSplash : public QWidget {
  Q_OBJECT

 public:
  FrmSplash();
  ~FrmSplash() override;

  // Shows the window and paints it at once (start-up goes on without the event loop).
  void showNow();

 private:
  std::unique_ptr<Ui::FrmSplash> ui_;
};

}  // namespace cvd::suite
