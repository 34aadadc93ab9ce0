// frmViewOptions, "Select View Option": whether trap windows load the recent stored traps or
// only the traps that arrive from now on. OK stores the choice in gViewOption; closing it
// otherwise keeps the value it had.
#pragma once

#include <QDialog>
#include <cstdint>
#include <memory>

#include "console/common/console_context.h"

namespace cvd::console {

namespace Ui {
class FrmViewOptions;
}

class FrmViewOptions : public QDialog {
  Q_OBJECT

 public:
  // NoofEvts: the number of unacknowledged traps.
  FrmViewOptions(ConsoleContext& context, std::int32_t NoofEvts, QWidget* parent = nullptr);
  ~FrmViewOptions() override;

 private:
  std::unique_ptr<Ui::FrmViewOptions> ui_;
  ConsoleContext& context_;
};

}  // namespace cvd::console
