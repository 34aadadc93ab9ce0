// frmWait, the closing box: a picture, its title and "Please Wait...", over the main window
// while the console closes. It has no title bar, so it can be neither moved nor closed, and
// it takes every input from the console's other windows while it stands.
#pragma once

#include <QWidget>
#include <memory>

namespace cvd::suite {

namespace Ui {
class FrmWait;
}

class FrmWait : public QWidget {
  Q_OBJECT

 public:
  FrmWait(const QString& title, QWidget* mainWindow);
  ~FrmWait() override;

  // Shows the box centred on the main window and paints it at once.
  void showNow();

 private:
  std::unique_ptr<Ui::FrmWait> ui_;
};

}  // namespace cvd::suite
