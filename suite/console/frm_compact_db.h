// frmCompactDB, "Database Maintenance": the size limit of the start-up reminder and the
// compaction of the event database, shown from CompactDbLogic's state.
#pragma once

#include <QDialog>
#include <memory>

#include "suite/console/compact_db_logic.h"
#include "suite/console/components_logic.h"
#include "ui/widgets/services.h"

namespace cvd::suite {

namespace Ui {
class FrmCompactDB;
}

class FrmCompactDB : public QDialog {
  Q_OBJECT

 public:
  // `connection` gives the console's connection while it is open (for the size shown);
  // `components` the rows of the installed-components dialog the warning box offers.
  FrmCompactDB(ui::Services services, reg::Registry registry, std::vector<HoldingService> holders,
               CompactionHooks hooks, std::function<db::Connection*()> connection,
               std::function<std::vector<ComponentRow>()> components, QWidget* parent = nullptr);
  ~FrmCompactDB() override;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  void showState();
  // The warning box, with the components dialog over it as often as asked; true: proceed.
  bool confirm();

  std::unique_ptr<Ui::FrmCompactDB> ui_;
  ui::DialogRunner& dialogs_;
  std::function<std::vector<ComponentRow>()> components_;
  CompactDbLogic logic_;
  bool compactingShown_ = false;
};

}  // namespace cvd::suite
