/*
 * Stands in for the trap window's dialogs: each request shows a message box naming the dialog and
 * changes nothing.
 */
#include "console/views/trap_window_dialogs.h"

#include "console/settings/console_names.h"

namespace cvd::console {

WindowCriteria UnavailableTrapWindowDialogs::askCriteria(bool history,
                                                         const WindowCriteria& criteria,
                                                         std::string&) {
  say(history ? kReportDialogCaption : kNewWindowDialogCaption);
  WindowCriteria cancelled = criteria;
  // The caller gets its own criteria back marked as cancelled, even if they came in with bCancel
  // false; the window name is left untouched.
  cancelled.bCancel = true;
  return cancelled;
}

void UnavailableTrapWindowDialogs::showTrapDetail(int) { say(kTrapDetailCaption); }

void UnavailableTrapWindowDialogs::say(const char* dialog) {
  prompt_.show({kProgramTitle,
                std::string("'") + dialog + "' is not available in this console yet.",
                ui::Icon::Information, ui::Buttons::Ok});
}

}  // namespace cvd::console
