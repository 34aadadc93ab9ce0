// frmNetAccessSel, "Select 'Auto Discover' Mode": asked at the first start and from the
// Options menu. The choice is stored when the dialog closes, however it closes.
#pragma once

#include <QDialog>
#include <memory>

#include "suite/console/net_access_logic.h"
#include "ui/widgets/services.h"

namespace cvd::suite {

namespace Ui {
class FrmNetAccessSel;
}

class FrmNetAccessSel : public QDialog {
  Q_OBJECT

 public:
  FrmNetAccessSel(ui::Services services, CvdUtil& util, bool mainWindowVisible,
                  QWidget* parent = nullptr);
  ~FrmNetAccessSel() override;

  // After the dialog closed: Auto Discover chosen, and whether the running network update
  // is to be let go.
  bool automatic() const { return automatic_; }
  bool stopUpdate() const { return stopUpdate_; }

  void done(int result) override;

 private:
  std::unique_ptr<Ui::FrmNetAccessSel> ui_;
  NetAccessLogic logic_;
  bool automatic_ = true;
  bool stopUpdate_ = false;
};

}  // namespace cvd::suite
