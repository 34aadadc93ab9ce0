// frmAbout, the about box: the main window's caption, the version, the product picture and
// OK. Opened modally from Help > About.
#pragma once

#include <QDialog>
#include <memory>

#include "platform/registry/registry.h"

namespace cvd::console {

namespace Ui {
class FrmAbout;
}

class FrmAbout : public QDialog {
  Q_OBJECT

 public:
  // `caption` is the main window's caption.
  FrmAbout(const reg::Registry& registry, const QString& caption, QWidget* parent = nullptr);
  ~FrmAbout() override;

 private:
  std::unique_ptr<Ui::FrmAbout> ui_;
};

}  // namespace cvd::console
