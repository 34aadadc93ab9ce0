// frmCompactDB, "Database Maintenance": the size limit of the start-up reminder and the
// compaction of the event database, shown from CompactDbLogic's state.
#pragma once

#include <QDialog>
#include <memory>

#include "suite/console/compact_db_logic.h"
#include "ui/widgets/services.h"

namespace cvd::suite {

namespace Ui {
class FrmCompactDB;
}

class FrmCompactDB : public QDialog {
  Q_OBJECT

 public:
  // `connection` gives the console's connection while it is open (for the size shown).
  FrmCompactDB(ui::Services services, reg::Registry registry, std::vector<HoldingService> holders,
               CompactionHooks hooks, std::function<db::Connection*()> connection,
               QWidget* parent = nullptr);
  ~FrmCompactDB() override;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  void showState();

  std::unique_ptr<Ui::FrmCompactDB> ui_;
  CompactDbLogic logic_;
};

}  // namespace cvd::suite
