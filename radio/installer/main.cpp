// Zarnox_Installer: placed at the top of the radio product's installation medium; starts the
// client's or the server's set-up program found beside it (paths relative to the current
// folder), and ends with "Done".
#include <QApplication>

#include "radio/installer/frm_main.h"
#include "ui/widgets/services.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  cvd::ui::StandardServices services;
  cvd::radio::FrmMain window(services.services().launcher, services.services().prompt);
  window.show();
  return app.exec();
}
