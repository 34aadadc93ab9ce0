// frmAlerts, the "Alerts" list: one row per alert with a picture for each of its actions,
// laid out in frm_alerts.ui; what the rows hold and what the buttons and pictures do is
// AlertListLogic's.
#pragma once

#include <QDialog>
#include <memory>
#include <optional>

#include "console/alerts/alert_list_logic.h"
#include "ui/widgets/double_click.h"
#include "ui/widgets/services.h"

class QTreeWidgetItem;

namespace cvd::alerts {

namespace Ui {
class FrmAlerts;
}

class FrmAlerts : public QDialog {
  Q_OBJECT

 public:
  FrmAlerts(ui::Services services, db::Connection& db, AlertListState& state, DwordWriter writeFlag,
            AlertListLogic::ConfigureAlert configureAlert,
            AlertListLogic::ConfigureAction configureAction, QWidget* parent = nullptr);
  ~FrmAlerts() override;

  // Every way of closing (Close, Esc, the close box) ends here.
  void done(int result) override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void showRow(QTreeWidgetItem& item, const AlertListRow& row);
  void showRows();
  void fitColumns();
  int selectedRow() const;
  // The cell column (1 to 4) whose picture lies under `point` of the list's viewport, or 0.
  int pictureColumnAt(const QPoint& point, int* row) const;
  void edit();
  void remove();

  std::unique_ptr<Ui::FrmAlerts> ui_;
  AlertListLogic logic_;
  bool closed_ = false;
  std::optional<ui::LeftDoubleClick> doubleClick_;
};

}  // namespace cvd::alerts
