// The windows of the report wizard: one modal dialog per step. Each shows what its logic
// class returns and forwards its buttons; `next()` says which step the wizard shows after
// the dialog has closed (Step::None after Cancel or the close box).
#pragma once

#include <QDialog>
#include <memory>

#include "suite/support/components_logic.h"
#include "suite/support/summary_logic.h"
#include "suite/support/support_context.h"
#include "suite/support/wizard_logic.h"

namespace cvd::support {

namespace Ui {
class FrmProduct;
class FrmComponents;
class FrmUserInfo;
class FrmProductInfo;
class FrmSummaryInfo;
}  // namespace Ui

// Closes the dialog toward `step`, unless the step stays where it is.
class WizardDialog : public QDialog {
 public:
  using QDialog::QDialog;
  Step next() const { return next_; }

 protected:
  void leave(Step step, Step self);

 private:
  Step next_ = Step::None;
};

class FrmProduct : public WizardDialog {
 public:
  FrmProduct(SupportContext& context, QWidget* parent = nullptr);
  ~FrmProduct() override;

 private:
  std::unique_ptr<Ui::FrmProduct> ui_;
  ProductLogic logic_;
};

class FrmComponents : public WizardDialog {
 public:
  FrmComponents(SupportContext& context, QWidget* parent = nullptr);
  ~FrmComponents() override;

 private:
  void activate();

  std::unique_ptr<Ui::FrmComponents> ui_;
  ComponentsLogic logic_;
};

class FrmUserInfo : public WizardDialog {
 public:
  FrmUserInfo(SupportContext& context, QWidget* parent = nullptr);
  ~FrmUserInfo() override;

 private:
  UserBoxes shown() const;

  std::unique_ptr<Ui::FrmUserInfo> ui_;
  UserLogic logic_;
};

class FrmProductInfo : public WizardDialog {
 public:
  FrmProductInfo(SupportContext& context, QWidget* parent = nullptr);
  ~FrmProductInfo() override;

 private:
  std::unique_ptr<Ui::FrmProductInfo> ui_;
  ProblemLogic logic_;
};

class FrmSummaryInfo : public WizardDialog {
 public:
  FrmSummaryInfo(SupportContext& context, QWidget* parent = nullptr);
  ~FrmSummaryInfo() override;

 private:
  void showValues(const SummaryValues& values);
  SummaryValues shown() const;

  std::unique_ptr<Ui::FrmSummaryInfo> ui_;
  SupportContext& context_;
  SummaryLogic logic_;
  SummaryValues loaded_;
};

// Runs the wizard from the product step until a step closes without leading to another.
void RunReportWizard(SupportContext& context, QWidget* owner);

}  // namespace cvd::support
