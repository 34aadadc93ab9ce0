// The dialogs a trap-list window opens in the running console: the criteria dialog
// (frmNewWindParams for a live window, frmSetReport for a history window), run modally over
// the main window, and the trap detail dialog (frmTrapDetail), which walks the window's own
// list through TrapDetailRows.
#pragma once

#include "console/common/main_window.h"
#include "console/views/trap_detail_logic.h"
#include "console/views/trap_window_dialogs.h"

namespace cvd::console {

class TrapListForm;

class ConsoleTrapWindowDialogs : public TrapWindowDialogs, private TrapDetailRows {
 public:
  ConsoleTrapWindowDialogs(MainWindow& gMainForm, TrapListForm& window)
      : gMainForm_(gMainForm), window_(window) {}

  WindowCriteria askCriteria(bool history, const WindowCriteria& criteria,
                             std::string& windowName) override;
  void showTrapDetail(int position) override;

 private:
  // The window's list, its rows counted from 1.
  int count() const override;
  std::optional<TrapDetailRow> row(int index) const override;
  void selectOnly(int index) override;
  void setMultiSelect(bool on) override;
  void setNotes(int index, const std::string& notes, int icon) override;

  MainWindow& gMainForm_;
  TrapListForm& window_;
};

}  // namespace cvd::console
