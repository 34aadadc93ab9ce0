// frmConfig, the "Configuration" dialog: the receiver's acknowledge and purge intervals and
// the console's per-window trap limit. Opened modally from the main window. Its controls are
// laid out in frm_config.ui; what they hold and what OK does is ConfigLogic's.
#pragma once

#include <QDialog>
#include <memory>

#include "console/common/console_context.h"
#include "console/shell/config_logic.h"
#include "platform/registry/registry.h"
#include "ui/widgets/services.h"

namespace cvd::console {

namespace Ui {
class FrmConfig;
}

class FrmConfig : public QDialog {
  Q_OBJECT

 public:
  // The values are read from `registry` when the dialog is made; OK sets
  // `context.gMaxViewTraps` and restarts KxReceiver when an interval changed.
  FrmConfig(ui::Services services, reg::Registry registry, ConsoleContext& context,
            QWidget* parent = nullptr);
  ~FrmConfig() override;

 private:
  void showValues(const ConfigValues& values);
  ConfigValues shown() const;
  void ok();

  std::unique_ptr<Ui::FrmConfig> ui_;
  ConfigLogic logic_;
};

}  // namespace cvd::console
