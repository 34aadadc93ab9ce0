/*
 * Shows the report wizard's five steps as Qt dialogs and moves between them. Each dialog fills its
 * controls from a logic object, passes clicks and texts back to it, and gives the Step it returns
 * to leave(), which either keeps the window open or closes it with that step as the next one.
 * RunReportWizard opens the dialog for the current step, waits for it to close and reads where to
 * go. A dialog lives for one visit only, so answers pass from step to step through the state in
 * the shared SupportContext.
 */
#include "suite/support/wizard_dialogs.h"

#include <QRadioButton>

#include "suite/support/ui_frm_components.h"
#include "suite/support/ui_frm_product.h"
#include "suite/support/ui_frm_product_info.h"
#include "suite/support/ui_frm_summary_info.h"
#include "suite/support/ui_frm_user_info.h"
#include "ui/widgets/control_arrays.h"
#include "ui/widgets/cursor.h"

namespace cvd::support {
namespace {

// The two overloads convert in opposite directions, both as UTF-8, so text outside ASCII survives
// the way to the logic and back.
std::string Text(const QString& text) { return text.toStdString(); }
QString Text(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

// A step that returns itself has refused the input or has nowhere to go, and the window stays open
// with its contents. Every other way out, Cancel included, ends in accept(); the outcome is told
// by next_, which is set first, and not by the dialog's result code.
void WizardDialog::leave(Step step, Step self) {
  if (step == self) return;
  next_ = step;
  accept();
}

FrmProduct::FrmProduct(SupportContext& context, QWidget* parent)
    : WizardDialog(parent), ui_(std::make_unique<Ui::FrmProduct>()), logic_(context.state) {
  ui_->setupUi(this);
  ui_->Command1->setEnabled(false);
  for (const auto& option : kProductOptions) {
    auto* button = findChild<QRadioButton*>(option.control);
    std::string caption = option.caption;
    // Listens to toggled, not clicked, so that a button checked by code also reaches the logic.
    // Checking one button unchecks another, which reports false and is ignored.
    connect(button, &QRadioButton::toggled, this, [this, caption](bool on) {
      if (!on) return;
      logic_.choose(caption);
      ui_->Command1->setEnabled(true);
    });
  }
  // Has to come after the connections above: setChecked() then runs the handler, which chooses the
  // product again and enables Next.
  if (auto chosen = logic_.load())
    for (const auto& option : kProductOptions)
      if (*chosen == option.caption) findChild<QRadioButton*>(option.control)->setChecked(true);
  connect(ui_->Command1, &QPushButton::clicked, this,
          [this] { leave(logic_.next(), Step::Product); });
  connect(ui_->Command2, &QPushButton::clicked, this,
          [this] { leave(logic_.cancel(), Step::Product); });
}

// Defined here because destroying the unique_ptr needs the complete generated Ui class, which the
// includes of this file supply. The other dialogs do the same.
FrmProduct::~FrmProduct() = default;

FrmComponents::FrmComponents(SupportContext& context, QWidget* parent)
    : WizardDialog(parent),
      ui_(std::make_unique<Ui::FrmComponents>()),
      logic_(context.state, context.registry, context.services.prompt, context.programFolder) {
  ui_->setupUi(this);
  // Must come before the loops that take an index from the controls' names.
  ui::NameControlArrays(*this);
  ui_->cmdNext->setEnabled(false);
  for (QGroupBox* frame : {ui_->Corvidafrm, ui_->Trapfrm, ui_->Eventfrm, ui_->Tidemarkfrm})
    for (QRadioButton* option : frame->findChildren<QRadioButton*>()) {
      // From a name such as "Option(12)", section() gives "12)" and chopped(1) drops the bracket,
      // leaving 12. Each name needs the "(" and something after it, as chopped(1) may not be used
      // on an empty string.
      int index = option->objectName().section('(', 1).chopped(1).toInt();
      // Listens to clicked, which setChecked() does not emit, so the preselection made in
      // activate() does not count as a choice by the user.
      connect(option, &QRadioButton::clicked, this, [this, index] {
        logic_.chooseOption(index);
        ui_->cmdNext->setEnabled(true);
      });
    }
  connect(ui_->Text1, &QLineEdit::textChanged, this, [this](const QString& text) {
    ui_->cmdNext->setEnabled(logic_.othersChanged(Text(text)));
  });
  connect(ui_->cmdNext, &QPushButton::clicked, this, [this] {
    Step step = logic_.next(Text(ui_->Text1->text()));
    // The step refused the text, so the cursor goes back to the box; leave() then does nothing.
    if (step == Step::Components) ui_->Text1->setFocus();
    leave(step, Step::Components);
  });
  connect(ui_->cmdBack, &QPushButton::clicked, this,
          [this] { leave(logic_.back(), Step::Components); });
  connect(ui_->cmdCancel, &QPushButton::clicked, this,
          [this] { leave(logic_.cancel(), Step::Components); });
  activate();
}

FrmComponents::~FrmComponents() = default;

// Hides all five option frames and shows Frame1 while the logic gathers its data, then shows the
// one frame whose object name equals view.frame. If no name matches, none of them appears.
void FrmComponents::activate() {
  QGroupBox* frames[] = {ui_->Corvidafrm, ui_->Trapfrm, ui_->Eventfrm, ui_->Tidemarkfrm,
                         ui_->Othersfrm};
  for (QGroupBox* frame : frames) frame->hide();
  ui_->Frame1->show();
  ui::BusyCursor hourglass;
  ComponentsView view = logic_.activate();
  ui_->Frame1->hide();
  for (QGroupBox* frame : frames) {
    if (frame->objectName() != Text(view.frame)) continue;
    frame->show();
    auto options = frame->findChildren<QRadioButton*>();
    for (QRadioButton* option : options) {
      int index = option->objectName().section('(', 1).chopped(1).toInt();
      // Options beyond the end of the captions keep the text from the form: with two captions, 0
      // and 1 are renamed and 2 stays as it is.
      if (index < static_cast<int>(view.captions.size()))
        option->setText(Text(view.captions[index]));
      if (index == view.selected) option->setChecked(true);
    }
  }
  if (view.frame == kOthersFrame) ui_->Text1->setText(Text(view.othersText));
  // Stays last, because setText() above can fire textChanged, whose handler sets the same button.
  // The view's answer has to win.
  ui_->cmdNext->setEnabled(view.nextEnabled);
}

FrmUserInfo::FrmUserInfo(SupportContext& context, QWidget* parent)
    : WizardDialog(parent),
      ui_(std::make_unique<Ui::FrmUserInfo>()),
      logic_(context.state, context.registry, context.services.prompt) {
  ui_->setupUi(this);
  // The list is filled before setCurrentText() below, which in a box that is not editable can only
  // select an entry already there.
  for (const char* severity : kSeverities) ui_->cmbProblemSeverity->addItem(severity);
  UserBoxes boxes = logic_.load();
  ui_->txtUserName->setText(Text(boxes.name));
  ui_->txtUserEmail->setText(Text(boxes.email));
  ui_->txtUserPhone->setText(Text(boxes.phone));
  ui_->cmbProblemSeverity->setCurrentText(Text(boxes.severity));
  // Each call places its second widget right after its first, so the calls have to follow the
  // chain from start to end. Back comes last, after Close.
  setTabOrder(ui_->txtUserName, ui_->txtUserEmail);
  setTabOrder(ui_->txtUserEmail, ui_->txtUserPhone);
  setTabOrder(ui_->txtUserPhone, ui_->cmbProblemSeverity);
  setTabOrder(ui_->cmbProblemSeverity, ui_->cmdNext);
  setTabOrder(ui_->cmdNext, ui_->cmdClose);
  setTabOrder(ui_->cmdClose, ui_->cmdBack);
  connect(ui_->cmdNext, &QPushButton::clicked, this,
          [this] { leave(logic_.next(shown()), Step::User); });
  connect(ui_->cmdBack, &QPushButton::clicked, this, [this] { leave(logic_.back(), Step::User); });
  // Leaves without calling the logic, so nothing typed here is stored.
  connect(ui_->cmdClose, &QPushButton::clicked, this, [this] { leave(Step::None, Step::User); });
}

FrmUserInfo::~FrmUserInfo() = default;

// The values are matched by position: name, e-mail, phone, severity, in the order of UserBoxes.
UserBoxes FrmUserInfo::shown() const {
  return {Text(ui_->txtUserName->text()), Text(ui_->txtUserEmail->text()),
          Text(ui_->txtUserPhone->text()), Text(ui_->cmbProblemSeverity->currentText())};
}

FrmProductInfo::FrmProductInfo(SupportContext& context, QWidget* parent)
    : WizardDialog(parent),
      ui_(std::make_unique<Ui::FrmProductInfo>()),
      logic_(context.state, context.services.prompt) {
  ui_->setupUi(this);
  ProblemBoxes boxes = logic_.load();
  ui_->txtProblemTitle->setText(Text(boxes.title));
  ui_->txtProblemDescr->setPlainText(Text(boxes.description));
  // Both texts are read at the moment of the click. If one is refused, next() returns
  // Step::Problem and the window stays open with what was typed.
  connect(ui_->cmdNext, &QPushButton::clicked, this, [this] {
    leave(logic_.next(
              {Text(ui_->txtProblemTitle->text()), Text(ui_->txtProblemDescr->toPlainText())}),
          Step::Problem);
  });
  connect(ui_->cmdBack, &QPushButton::clicked, this,
          [this] { leave(logic_.back(), Step::Problem); });
  connect(ui_->cmdCancel, &QPushButton::clicked, this,
          [this] { leave(Step::None, Step::Problem); });
}

FrmProductInfo::~FrmProductInfo() = default;

FrmSummaryInfo::FrmSummaryInfo(SupportContext& context, QWidget* parent)
    : WizardDialog(parent),
      ui_(std::make_unique<Ui::FrmSummaryInfo>()),
      context_(context),
      logic_(context.state, context.facts, context.services.prompt, context.mailer,
             context.supportAddress) {
  ui_->setupUi(this);
  {
    // The inner block ends the busy cursor as soon as the values are loaded, before they are
    // shown.
    ui::BusyCursor hourglass;
    loaded_ = logic_.load();
  }
  showValues(loaded_);
  connect(ui_->cmdSave, &QPushButton::clicked, this, [this] {
    std::filesystem::path file = context_.chooseSaveFile(this);
    // The wizard ends only when save() reports success; otherwise the summary stays open for
    // another try. Mailing below follows the same rule.
    if (logic_.save(shown(), file)) leave(Step::None, Step::Summary);
  });
  connect(ui_->cmdEmail, &QPushButton::clicked, this, [this] {
    ui::BusyCursor hourglass;
    if (logic_.email(shown())) leave(Step::None, Step::Summary);
  });
  connect(ui_->cmdBack, &QPushButton::clicked, this,
          [this] { leave(logic_.back(), Step::Summary); });
  connect(ui_->cmdCancel, &QPushButton::clicked, this,
          [this] { leave(logic_.cancel(), Step::Summary); });
}

FrmSummaryInfo::~FrmSummaryInfo() = default;

void FrmSummaryInfo::showValues(const SummaryValues& v) {
  const std::pair<QLabel*, const std::string*> labels[] = {
      {ui_->lblProdName, &v.prodName},       {ui_->lblProdVersion, &v.prodVersion},
      {ui_->lblOsTypeInfo, &v.osType},       {ui_->lblServicePackVersion, &v.servicePack},
      {ui_->lblODBCVer, &v.odbcVersion},     {ui_->lblTotalRamInfo, &v.totalRam},
      {ui_->lblFreeMemory, &v.freeDisk},     {ui_->lblProblemTitle, &v.problemTitle},
      {ui_->lblSeverity, &v.severity},       {ui_->lblUserName, &v.userName},
      {ui_->lblUserEmail, &v.userEmail},     {ui_->lblPhone, &v.phone},
      {ui_->lblLogFilePath, &v.logFilePath}, {ui_->lblUserInfoText, &v.instruction}};
  for (const auto& [label, text] : labels) {
    // A label left to itself guesses the format and would render text that looks like HTML. Set
    // before the text, this shows typed names and titles literally.
    label->setTextFormat(Qt::PlainText);
    label->setText(Text(*text));
  }
  ui_->txtProblemDescr->setPlainText(Text(v.problemDescr));
  ui_->lstLogFileList->clear();
  for (const auto& entry : v.logFiles) ui_->lstLogFileList->addItem(Text(entry));
}

// Starts from the values loaded at opening and replaces only the description, the one field read
// back from the window.
SummaryValues FrmSummaryInfo::shown() const {
  SummaryValues values = loaded_;
  values.problemDescr = Text(ui_->txtProblemDescr->toPlainText());
  return values;
}

void RunReportWizard(SupportContext& context, QWidget* owner) {
  Step step = Step::Product;
  while (step != Step::None) {
    std::unique_ptr<WizardDialog> dialog;
    switch (step) {
      case Step::Product:
        dialog = std::make_unique<FrmProduct>(context, owner);
        break;
      case Step::Components:
        dialog = std::make_unique<FrmComponents>(context, owner);
        break;
      case Step::User:
        dialog = std::make_unique<FrmUserInfo>(context, owner);
        break;
      case Step::Problem:
        dialog = std::make_unique<FrmProductInfo>(context, owner);
        break;
      case Step::Summary:
        dialog = std::make_unique<FrmSummaryInfo>(context, owner);
        break;
      // The loop condition keeps None from getting here, so dialog is set whenever it is
      // dereferenced below.
      case Step::None:
        break;
    }
    context.services.dialogs.run(*dialog);
    // Read before the end of the pass, which destroys the dialog.
    step = dialog->next();
  }
}

}  // namespace cvd::support
