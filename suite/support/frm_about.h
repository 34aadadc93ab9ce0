// frmAbout, the support centre's about box: its title, the version its own program states,
// and the maker's contact details.
#pragma once

#include <QDialog>
#include <memory>

#include "suite/support/support_context.h"

namespace cvd::support {

namespace Ui {
class FrmAbout;
}

class FrmAbout : public QDialog {
 public:
  FrmAbout(SupportContext& context, QWidget* parent = nullptr);
  ~FrmAbout() override;

 private:
  std::unique_ptr<Ui::FrmAbout> ui_;
};

}  // namespace cvd::support
