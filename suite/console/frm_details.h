// frmDetails: the details of a computer of the list (its description editable) or of a group
// of the tree, as DetailsLogic reads them.
#pragma once

#include <QDialog>
#include <memory>

#include "suite/console/details_logic.h"

namespace cvd::suite {

namespace Ui {
class FrmDetails;
}

class FrmDetails : public QDialog {
  Q_OBJECT

 public:
  FrmDetails(DetailsLogic& logic, const DetailsShown& shown, QWidget* parent = nullptr);
  ~FrmDetails() override;

  // The description after "&OK", when it was changed and written.
  const std::optional<std::string>& written() const { return written_; }

 private:
  std::unique_ptr<Ui::FrmDetails> ui_;
  DetailsLogic& logic_;
  bool descriptionChanged_ = false;
  std::optional<std::string> written_;
};

}  // namespace cvd::suite
