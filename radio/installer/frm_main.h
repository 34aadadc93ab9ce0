// frmMain, the one window of the installer launcher: a banner, the product's title with the
// version, and buttons that start the client's or the server's set-up program. "Done" closes
// it and ends the program.
#pragma once

#include <QWidget>
#include <memory>

#include "radio/installer/installer_logic.h"

namespace cvd::radio {

namespace Ui {
class FrmMain;
}

class FrmMain : public QWidget {
  Q_OBJECT

 public:
  FrmMain(ui::Launcher& launcher, ui::Prompt& prompt, QWidget* parent = nullptr);
  ~FrmMain() override;

 private:
  std::unique_ptr<Ui::FrmMain> ui_;
  InstallerLogic logic_;
};

}  // namespace cvd::radio
