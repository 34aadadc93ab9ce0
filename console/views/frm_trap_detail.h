// frmTrapDetail, "Trap Detail": one row of a trap-list window in full, a child window of the
// main window that walks the calling list and saves the user's notes. The caller sets the
// list and the row, then shows it:
//
//   auto* detail = new FrmTrapDetail(db, caches, services.prompt, disableCommands, &main);
//   detail->logic().LVItem = &rows;   // the calling window's TrapDetailRows
//   detail->logic().lvIndex = selectedRow;
//   detail->show();
//
// It fills itself when shown and closes (without saving) as soon as another window of the
// console is activated. The controls are laid out in frm_trap_detail.ui; what
// they show and what OK does is TrapDetailLogic's.
#pragma once

#include <QDialog>
#include <memory>

#include "console/views/trap_detail_logic.h"

namespace cvd::console {

namespace Ui {
class FrmTrapDetail;
}

class FrmTrapDetail : public QDialog {
  Q_OBJECT

 public:
  FrmTrapDetail(db::Connection& db, const traps::TrapCaches& caches, ui::Prompt& prompt,
                std::function<void()> disableTrapCommands, QWidget* parent = nullptr);
  ~FrmTrapDetail() override;

  TrapDetailLogic& logic() { return logic_; }
  // Activation and deactivation, as the window system reports them.
  void Form_Activate();
  void Form_Deactivate();

 protected:
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;
  // Every way of closing (OK, Cancel, Esc, the close box, deactivation) ends here.
  void done(int result) override;

 private:
  void showFields();
  void walk(bool forward);
  void ok();
  void fitNotes();

  std::unique_ptr<Ui::FrmTrapDetail> ui_;
  TrapDetailLogic logic_;
  bool closing_ = false;
};

}  // namespace cvd::console
