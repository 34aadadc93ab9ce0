// What frmNewWindParams and frmSetReport share as windows: both are modal, fixed-size dialogs
// that a trap-list window makes with its criteria and name, runs through the dialog runner and
// reads back:
//
//   FrmNewWindParams dialog(db, context, services.clock, criteria, title, &mainWindow);
//   services.dialogs.run(dialog);
//   if (!dialog.criteria().bCancel) use(dialog.criteria(), dialog.windowName());
//
// criteria.LoadStatus chooses new criteria (11) or the read-only view (12). The controls are
// the forms' .ui files; what they hold and what OK does is CriteriaLogic's.
#pragma once

#include <exception>

#include <QDialog>

#include "console/common/console_context.h"
#include "console/views/criteria_logic.h"
#include "db/odbc/database.h"
#include "ui/clock.h"

class QComboBox;
class QLineEdit;

namespace cvd::console {

class TrapSelectionPanel;

class CriteriaDialog : public QDialog, private BusyButtons {
  Q_OBJECT

 public:
  // After the dialog has hidden itself: the members (bCancel false only after OK) and the
  // window name, completed by OK in edit mode.
  const WindowCriteria& criteria() const { return logic_.criteria; }
  QString windowName() const;
  // What made the dialog give up when it opened (its lists could not be read), or null.
  std::exception_ptr failure() const { return failure_; }
  CriteriaLogic& logic() { return logic_; }

 protected:
  CriteriaDialog(CriteriaForm form, db::Connection& db, const ConsoleContext& context,
                 const ui::Clock& clock, const WindowCriteria& criteria, const QString& windowName,
                 QWidget* parent);
  // Connects the controls of the form's .ui, once the subclass has set it up.
  void wire();

  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::exception_ptr failure_;
  void BeginBusy() override;
  void EndBusy() override;
  void showState();
  void ok();
  template <class T>
  T& control(const char* name) const;

  CriteriaLogic logic_;
  const ui::Clock& clock_;
  bool activated_ = false;
  bool showing_ = false;
  int busyDepth_ = 0;
};

}  // namespace cvd::console
