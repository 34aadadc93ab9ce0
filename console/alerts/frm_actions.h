// frmActions, the "Configure Action" dialog: a tab for each kind of action its caller asks
// for, laid out in frm_actions.ui; what the panels hold and what OK stores is
// ActionDialogLogic's.
#pragma once

#include <QDialog>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "console/alerts/action_dialog_logic.h"
#include "ui/widgets/services.h"

namespace cvd::alerts {

namespace Ui {
class FrmActions;
}

class FrmActions : public QDialog {
  Q_OBJECT

 public:
  // The tabs are added and their panels loaded when the dialog is made.
  FrmActions(ui::Services services, db::Connection& db, MailDefaults mailDefaults,
             const std::vector<ActionTab>& tabs, QWidget* parent = nullptr);
  ~FrmActions() override;

  const ActionDialogLogic& logic() const { return logic_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void showFields();
  void readFields();
  void showTab(int index);
  void browse();
  void ok();

  struct Rules;
  std::unique_ptr<Ui::FrmActions> ui_;
  std::unique_ptr<Rules> rules_;
  ui::Services services_;
  ActionDialogLogic logic_;
  // The common dialog keeps the file of its last use while this dialog is open.
  QString browsed_;
};

// Runs the dialog with these tabs; the IDs stored for them, or nothing when it was cancelled.
std::optional<AlertActions> RunActionDialog(ui::Services services, db::Connection& db,
                                            MailDefaults mailDefaults,
                                            const std::vector<ActionTab>& tabs,
                                            QWidget* parent = nullptr);

}  // namespace cvd::alerts
