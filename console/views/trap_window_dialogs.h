// The dialogs a trap-list window opens: the criteria dialog (frmNewWindParams for a live window,
// frmSetReport for a history window) and the trap detail dialog (frmTrapDetail). The window's
// logic asks through this interface; the running console's are ConsoleTrapWindowDialogs.
#pragma once

#include <string>

#include "console/views/window_criteria.h"

namespace cvd::console {

class TrapWindowDialogs {
 public:
  virtual ~TrapWindowDialogs() = default;
  // Shows the criteria dialog modally with `criteria` (its LoadStatus says new or read-only)
  // and `windowName` in its window-name box. Returns the dialog's members as it closed
  // (bCancel set when it was cancelled) and leaves the window-name box in `windowName`.
  virtual WindowCriteria askCriteria(bool history, const WindowCriteria& criteria,
                                     std::string& windowName) = 0;
  // Opens the trap detail dialog on the row at `position` (1-based) of the window's list; the
  // window does not wait for it.
  virtual void showTrapDetail(int position) = 0;
};

}  // namespace cvd::console
