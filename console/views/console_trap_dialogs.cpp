/*
 * Connects a trap-list window with the dialogs it opens. A criteria dialog lives on the stack and
 * is read back once its run returns, while the detail dialog is allocated, shown without waiting
 * and served with rows, selection and notes through this object. Those calls count rows from 1 and
 * the window's list counts from 0, so each index is shifted on its way through.
 */
#include "console/views/console_trap_dialogs.h"

#include "console/views/frm_new_wind_params.h"
#include "console/views/frm_set_report.h"
#include "console/views/frm_trap_detail.h"
#include "console/views/frm_traps.h"

namespace cvd::console {

WindowCriteria ConsoleTrapWindowDialogs::askCriteria(bool history, const WindowCriteria& criteria,
                                                     std::string& windowName) {
  db::Connection& db = gMainForm_.connection();
  ui::Services services = gMainForm_.services();
  QString name = QString::fromStdString(windowName);
  auto run = [&](CriteriaDialog& dialog) {
    services.dialogs.run(dialog);
    // A failure kept while the dialog opened is thrown on here, before windowName is written, so
    // the caller's name stays as it was.
    if (dialog.failure()) std::rethrow_exception(dialog.failure());
    windowName = dialog.windowName().toStdString();
    // The lambda returns by value, so the criteria are copied before the dialog on the stack is
    // destroyed.
    return dialog.criteria();
  };
  if (history) {
    FrmSetReport dialog(db, gMainForm_.context(), services.clock, criteria, name,
                        &gMainForm_.widget());
    return run(dialog);
  }
  FrmNewWindParams dialog(db, gMainForm_.context(), services.clock, criteria, name,
                          &gMainForm_.widget());
  return run(dialog);
}

void ConsoleTrapWindowDialogs::showTrapDetail(int position) {
  auto* detail = new FrmTrapDetail(
      gMainForm_.connection(), gMainForm_.caches(), gMainForm_.services().prompt,
      [this] { gMainForm_.enableTrapCommands(false, false); }, &gMainForm_.widget());
  // The dialog deletes itself when closed. Until then its callback and its logic refer to this
  // object, which must live at least as long.
  detail->setAttribute(Qt::WA_DeleteOnClose);
  detail->logic().LVItem = this;
  detail->logic().lvIndex = position;
  // The detail is a window of its own: closing it does not activate the trap window again, so
  // the window gives the commands back itself when it is still the active child.
  QObject::connect(detail, &QDialog::finished, &window_,
                   [window = &window_] { window->enableCommandsIfActive(); });
  detail->show();
}

int ConsoleTrapWindowDialogs::count() const {
  return static_cast<int>(window_.logic().rows().size());
}

std::optional<TrapDetailRow> ConsoleTrapWindowDialogs::row(int index) const {
  const auto& rows = window_.logic().rows();
  // The test comes before the shift: with three rows, 1 to 3 are valid, 3 reads rows[2], and 0 or
  // 4 gives no row.
  if (index < 1 || index > static_cast<int>(rows.size())) return std::nullopt;
  const TrapRow& r = rows[index - 1];
  return TrapDetailRow{r.DateTime, r.SourceName, r.TrapName, r.VarBinds,        r.SequenceNumber,
                       r.icon,     r.SourceIP,   r.Generic,  r.TrapDescription, r.TrapNotes};
}

void ConsoleTrapWindowDialogs::selectOnly(int index) { window_.selectRow(index - 1); }

void ConsoleTrapWindowDialogs::setMultiSelect(bool on) { window_.setMultiSelect(on); }

void ConsoleTrapWindowDialogs::setNotes(int index, const std::string& notes, int icon) {
  window_.logic().setNotes(index - 1, notes, icon);
}

}  // namespace cvd::console
