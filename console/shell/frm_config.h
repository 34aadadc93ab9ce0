// frmConfig, the "Configuration" dialog: the receiver's acknowledge and purge intervals and
// the console's per-window trap limit. Opened modally from the main window.
#pragma once

#include <QDialog>
#include <cstdint>

#include "console/shell/config_settings.h"
#include "platform/registry/registry.h"
#include "ui/widgets/services.h"

class QComboBox;
class QLineEdit;

namespace cvd::ui {
class UpDown;
}

namespace cvd::console {

class FrmConfig : public QDialog {
  Q_OBJECT

 public:
  // `maxViewTraps` is the running console's limit (gMaxViewTraps), which OK sets. The
  // values are read from `registry` when the dialog is made.
  FrmConfig(ui::Services services, reg::Registry registry, std::int32_t& maxViewTraps,
            QWidget* parent = nullptr);

  // The values the controls show now.
  ConfigValues shown() const;

 private:
  void ok();

  ui::Services services_;
  reg::Registry registry_;
  std::int32_t& maxViewTraps_;
  ConfigValues opened_;
  QComboBox* hours_;
  QLineEdit* viewLimit_;
  QLineEdit* purge_;
  ui::UpDown* viewLimitUpDown_;
  ui::UpDown* purgeUpDown_;
};

}  // namespace cvd::console
