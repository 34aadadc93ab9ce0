// The category export window on screen (frmCatExIm, "Export Categories"): the trap
// categories of ExportLogic, several selectable, and Export into a file the user chooses.
#pragma once

#include <QDialog>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "console/categories/export_logic.h"

namespace cvd::categories {

namespace Ui {
class FrmCatExIm;
}

// Asks for the file to export into; nothing when the user cancelled.
using ChooseExportFile = std::function<std::optional<std::string>(QWidget& owner)>;

// The save-file dialog: "Select Export File", "Corvida Group Files (*.cvdcat)".
ChooseExportFile SaveFileDialog();

class FrmCatExIm : public QDialog {
  Q_OBJECT

 public:
  FrmCatExIm(db::Connection& db, ui::Prompt& prompt, ExportFunction exportCategory,
             ChooseExportFile chooseFile, QWidget* parent = nullptr);
  ~FrmCatExIm() override;

  ExportLogic& logic() { return logic_; }

 private:
  void exportSelected();

  std::unique_ptr<Ui::FrmCatExIm> ui_;
  ExportLogic logic_;
  ChooseExportFile chooseFile_;
};

}  // namespace cvd::categories
