// The category, filter and alert windows as the KxConsole program hands them to its main
// window. They live in libraries above the main window's, so the program joins them here.
#pragma once

#include "console/shell/console_dialogs.h"
#include "console/shell/frm_main.h"

namespace cvd::console {

class ConsoleWindows : public ConsoleDialogs {
 public:
  explicit ConsoleWindows(FrmMain& main) : main_(main) {}
  void openCategories(QWidget& owner) override;
  void openCategoryExport(QWidget& owner) override;
  void openFilters(QWidget& owner) override;
  void openAlerts(QWidget& owner) override;

 private:
  FrmMain& main_;
};

}  // namespace cvd::console
