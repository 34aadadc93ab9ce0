// frmSplash: a program's picture with its name, borderless and centred on the screen, while the
// program starts (the suite console while it reads its settings and connects, the support
// centre while its main window loads). It has no controls.
#pragma once

#include <QPixmap>
#include <QString>
#include <QWidget>
#include <memory>

namespace cvd::suite {

namespace Ui {
class FrmSplash;
}

class FrmSplash : public QWidget {
  Q_OBJECT

 public:
  // `picture` beside "Corvida" and the program's `name` under it.
  FrmSplash(const QPixmap& picture, const QString& name);
  ~FrmSplash() override;

  // Shows the window and paints it at once (start-up goes on without the event loop).
  void showNow();
  // Paints it again, to the screen, during start-up's pauses.
  void paintNow();

 private:
  std::unique_ptr<Ui::FrmSplash> ui_;
};

}  // namespace cvd::suite
