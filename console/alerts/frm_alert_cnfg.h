// frmAlertCnfg, the "Alert Configuration" dialog: an alert's description, its trap criteria
// and its actions, laid out in frm_alert_cnfg.ui; what it shows and stores is
// AlertConfigLogic's. The action dialog it opens runs through the same dialog runner.
#pragma once

#include <QDialog>
#include <memory>
#include <optional>

#include "console/alerts/alert_config_logic.h"
#include "ui/widgets/services.h"

class QCheckBox;

namespace cvd::alerts {

namespace Ui {
class FrmAlertCnfg;
}

class FrmAlertCnfg : public QDialog {
  Q_OBJECT

 public:
  // A new alert (editId empty) or the stored alert editId, shown when the dialog is made.
  FrmAlertCnfg(ui::Services services, db::Connection& db, traps::TrapCaches& caches,
               MailDefaults mailDefaults, std::optional<std::int32_t> editId,
               QWidget* parent = nullptr);
  ~FrmAlertCnfg() override;

  const AlertConfigLogic& logic() const { return logic_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QCheckBox* boxOf(ActionKind kind) const;
  void showBoxes();
  void ok();

  std::unique_ptr<Ui::FrmAlertCnfg> ui_;
  AlertConfigLogic logic_;
};

// Runs the dialog; the alert's ID once it was stored, or nothing when it was cancelled.
std::optional<std::int32_t> RunAlertConfigDialog(ui::Services services, db::Connection& db,
                                                 traps::TrapCaches& caches,
                                                 MailDefaults mailDefaults,
                                                 std::optional<std::int32_t> editId,
                                                 QWidget* parent = nullptr);

}  // namespace cvd::alerts
