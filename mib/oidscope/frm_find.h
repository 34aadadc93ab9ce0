// frmFind, "Find": the search text and where to search. Opened modally by Tools > Find.
#pragma once

#include <QDialog>
#include <memory>

#include "mib/oidscope/main_logic.h"

namespace cvd::oidscope {

namespace Ui {
class FrmFind;
}

class FrmFind : public QDialog {
  Q_OBJECT

 public:
  explicit FrmFind(const FindRequest& request, QWidget* parent = nullptr);
  ~FrmFind() override;

  // The option chosen (kept on Cancel too) and the text (empty on Cancel).
  FindAnswer answer() const { return answer_; }

 private:
  std::unique_ptr<Ui::FrmFind> ui_;
  FindAnswer answer_;
};

}  // namespace cvd::oidscope
