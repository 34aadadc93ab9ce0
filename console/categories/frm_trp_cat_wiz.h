// The category wizard on screen (frmTrpCatWiz): the category page and the criteria page of
// WizardLogic, which the category manager sets up and runs through the dialog runner:
//
//   FrmTrpCatWiz wizard(db, caches, manager.work(), services.prompt, this);
//   wizard.logic().StartFrom = kAddTraps;
//   wizard.logic().GroupName = category;
//   services.dialogs.run(wizard);
//   if (!wizard.logic().ActionCancelled) ...
#pragma once

#include <QDialog>
#include <memory>

#include "console/categories/wizard_logic.h"

namespace cvd::categories {

namespace Ui {
class FrmTrpCatWiz;
}

class FrmTrpCatWiz : public QDialog {
  Q_OBJECT

 public:
  FrmTrpCatWiz(db::Connection& db, traps::TrapCaches& caches, CategoryWork& work,
               ui::Prompt& prompt, QWidget* parent = nullptr);
  ~FrmTrpCatWiz() override;

  WizardLogic& logic() { return logic_; }

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void showState();
  void setButtonsEnabled(bool enabled);
  void nextFinish();

  std::unique_ptr<Ui::FrmTrpCatWiz> ui_;
  WizardLogic logic_;
  bool activated_ = false;
};

}  // namespace cvd::categories
