/*
 * Shows the tabs and panels of the action dialog and moves text between their boxes and the fields
 * held by the logic. The constructor adds the tabs, sets the rules of the watched fields and then
 * shows the logic's current tab. Text travels to the boxes through showFields and back through
 * readFields; a tab change or OK reads the boxes before it calls the logic. Focus changes and key
 * presses pass through eventFilter, which looks up the field's rule.
 */
#include "console/alerts/frm_actions.h"

#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <map>

#include "console/alerts/alert_pictures.h"
#include "console/alerts/ui_frm_actions.h"
#include "ui/widgets/beep.h"

namespace cvd::alerts {

namespace {

// What eventFilter does for one field: the help to show on focus, the fields that Down and Up lead
// to, and the characters to refuse. A null pointer switches its part off.
struct FieldRule {
  QLabel* helpLabel = nullptr;
  const char* help = nullptr;
  QWidget* down = nullptr;
  QWidget* up = nullptr;
  bool digitsOnly = false;
  bool dropApostrophe = false;
};

std::string Text(const QLineEdit* box) { return box->text().toStdString(); }
std::string Text(const QComboBox* box) { return box->currentText().toStdString(); }

// The text is set last, because the first item added to an empty list becomes current and puts its
// own text into the box.
void Fill(QComboBox* box, const std::vector<std::string>& items, const std::string& text) {
  box->clear();
  for (const auto& item : items) box->addItem(QString::fromStdString(item));
  box->setEditText(QString::fromStdString(text));
}

}  // namespace

// The rules by field. An editable list takes the focus and the keys itself and hands the keys
// on to its text box directly, so its rule watches the list, never the box.
struct FrmActions::Rules : std::map<QObject*, FieldRule> {};

FrmActions::FrmActions(ui::Services services, db::Connection& db, MailDefaults mailDefaults,
                       const std::vector<ActionTab>& tabs, QWidget* parent)
    : QDialog(parent),
      ui_(std::make_unique<Ui::FrmActions>()),
      rules_(std::make_unique<Rules>()),
      services_(services),
      logic_(db, services.prompt, std::move(mailDefaults)) {
  ui_->setupUi(this);
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint);
  // The logic and the tab bar get the tabs in the same order, since showTab uses one index for
  // both.
  for (const auto& tab : tabs) {
    logic_.addTab(tab.kind, tab.id);
    QIcon icon;
    if (tab.kind == ActionKind::Beep) icon = AlertIcon(AlertPicture::Speaker);
    if (tab.kind == ActionKind::Email) icon = AlertIcon(AlertPicture::Envelope);
    if (tab.kind == ActionKind::Message) icon = AlertIcon(AlertPicture::Note);
    ui_->tabActions->addTab(icon, ActionTabKey(tab.kind));
  }

  // The help lines keep the height of two lines, the most a field's help takes, so the fields
  // below do not move as the focus goes from a field with a short help to one with a long one.
  for (QLabel* help : {ui_->lblBeepHelp, ui_->lblEmailHelp}) {
    help->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    help->setMinimumHeight(2 * help->fontMetrics().lineSpacing());
  }
  auto& rules = *rules_;
  auto beep = [&](QWidget* w, const char* help, QWidget* down, QWidget* up, bool digits) {
    rules[w] = {ui_->lblBeepHelp, help, down, up, digits, false};
  };
  beep(ui_->txtBeepDesc, "Enter a brief description for the beep configuration.", ui_->txtBeepCount,
       nullptr, false);
  beep(ui_->txtBeepCount, "Specify the number of times beep should be generated.", ui_->txtDuration,
       ui_->txtBeepDesc, true);
  beep(ui_->txtDuration, "Specifies the duration, in seconds, of the sound.", ui_->txtDelay,
       ui_->txtBeepCount, true);
  beep(ui_->txtDelay, "Specify delay between two beeps in seconds.", ui_->txtFreq, ui_->txtDuration,
       true);
  beep(ui_->txtFreq, "Specifies the frequency, in hertz, of the sound.", nullptr, ui_->txtDelay,
       true);
  auto mail = [&](QWidget* w, const char* help, QWidget* down, QWidget* up) {
    rules[w] = {ui_->lblEmailHelp, help, down, up, false, true};
  };
  mail(ui_->cboSMTPServer, "Specify the SMTP server for outgoing mails.", ui_->cboEmailTo, nullptr);
  mail(ui_->cboEmailTo, "Specify the Email address to where notification should send.",
       ui_->txtEmailFrom, ui_->cboSMTPServer);
  mail(ui_->txtEmailFrom, "Specify the Email address from where notifications should be send.",
       ui_->txtSubject, ui_->cboEmailTo);
  mail(ui_->txtSubject, "Specify subject for EMail message.", nullptr, ui_->txtEmailFrom);
  rules[ui_->cboMsgDest] = {.dropApostrophe = true};
  rules[ui_->cboCustom] = {.dropApostrophe = true};
  for (auto& [target, rule] : rules) target->installEventFilter(this);
  // The tab order follows the fields from top to bottom.
  setTabOrder(ui_->cboEmailTo, ui_->txtSubject);
  setTabOrder(ui_->txtSubject, ui_->txtEmailFrom);
  setTabOrder(ui_->txtEmailFrom, ui_->cboSMTPServer);

  // This signal comes from the mouse and not from setCurrentIndex, so showTab does not call itself
  // when it moves the bar.
  connect(ui_->tabActions, &QTabBar::tabBarClicked, this, [this](int index) { showTab(index); });
  connect(ui_->cmdBrowse, &QPushButton::clicked, this, [this] { browse(); });
  connect(ui_->cmdOK, &QPushButton::clicked, this, [this] { ok(); });
  connect(ui_->cmdCancel, &QPushButton::clicked, this, &QDialog::reject);

  // The boxes are filled before the first showTab, because that starts with readFields: boxes
  // still empty would overwrite what the logic holds.
  logic_.activate();
  showFields();
  if (logic_.currentTab()) showTab(static_cast<int>(*logic_.currentTab()));
  setFixedSize(sizeHint());
}

FrmActions::~FrmActions() = default;

void FrmActions::showFields() {
  const ActionFields& f = logic_.fields;
  ui_->txtBeepDesc->setText(QString::fromStdString(f.beepDesc));
  ui_->txtBeepCount->setText(QString::fromStdString(f.beepCount));
  ui_->txtDuration->setText(QString::fromStdString(f.duration));
  ui_->txtDelay->setText(QString::fromStdString(f.delay));
  ui_->txtFreq->setText(QString::fromStdString(f.freq));
  Fill(ui_->cboSMTPServer, f.smtpServers, f.smtpServer);
  Fill(ui_->cboEmailTo, f.emailTos, f.emailTo);
  ui_->txtEmailFrom->setText(QString::fromStdString(f.emailFrom));
  ui_->txtSubject->setText(QString::fromStdString(f.subject));
  Fill(ui_->cboMsgDest, f.destinations, f.destination);
  Fill(ui_->cboCustom, f.programs, f.program);
}

void FrmActions::readFields() {
  ActionFields& f = logic_.fields;
  f.beepDesc = Text(ui_->txtBeepDesc);
  f.beepCount = Text(ui_->txtBeepCount);
  f.duration = Text(ui_->txtDuration);
  f.delay = Text(ui_->txtDelay);
  f.freq = Text(ui_->txtFreq);
  f.smtpServer = Text(ui_->cboSMTPServer);
  f.emailTo = Text(ui_->cboEmailTo);
  f.emailFrom = Text(ui_->txtEmailFrom);
  f.subject = Text(ui_->txtSubject);
  f.destination = Text(ui_->cboMsgDest);
  f.program = Text(ui_->cboCustom);
}

// Saves the boxes into the logic, lets it change tab, and fills the boxes again from its fields.
// Reading comes first, or showFields would replace text just typed with the older text in the
// logic.
void FrmActions::showTab(int index) {
  // A click beside the tabs gives -1, which must be turned away before the cast to an unsigned
  // index.
  if (index < 0 || index >= static_cast<int>(logic_.tabs().size())) return;
  readFields();
  logic_.showTab(static_cast<std::size_t>(index));
  showFields();
  ui_->tabActions->setCurrentIndex(index);
  QWidget* first = nullptr;
  switch (logic_.tabs()[static_cast<std::size_t>(index)].kind) {
    case ActionKind::Beep:
      ui_->panels->setCurrentWidget(ui_->picAction1), first = ui_->txtBeepDesc;
      break;
    case ActionKind::Email:
      ui_->panels->setCurrentWidget(ui_->picAction2), first = ui_->cboEmailTo;
      break;
    case ActionKind::Message:
      ui_->panels->setCurrentWidget(ui_->picAction3), first = ui_->cboMsgDest;
      break;
    case ActionKind::Custom:
      ui_->panels->setCurrentWidget(ui_->picAction4), first = ui_->cboCustom;
      break;
  }
  first->setFocus();
}

bool FrmActions::eventFilter(QObject* watched, QEvent* event) {
  auto& rules = *rules_;
  auto found = rules.find(watched);
  if (found == rules.end()) return QDialog::eventFilter(watched, event);
  const FieldRule& rule = found->second;
  if (event->type() == QEvent::FocusIn && rule.helpLabel) rule.helpLabel->setText(rule.help);
  if (event->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
  auto* key = static_cast<QKeyEvent*>(event);
  // At the end of a chain the pointer is null and the key goes on to the field: Down in txtDelay
  // leads to txtFreq, but Down in txtFreq moves the focus nowhere.
  if (key->key() == Qt::Key_Down && rule.down) return rule.down->setFocus(), true;
  if (key->key() == Qt::Key_Up && rule.up) return rule.up->setFocus(), true;
  const QString text = key->text();
  // Tab, Enter, Delete and control combinations carry no printable character and go on to the
  // field. The test for empty text must come before front().
  if (text.isEmpty() || key->key() == Qt::Key_Backspace || !text.front().isPrint())
    return QDialog::eventFilter(watched, event);
  if (rule.dropApostrophe && text == "'") return true;
  // With digitsOnly a 7 goes through, while a minus sign or a point beeps and is dropped. The
  // comparison admits just 0 to 9, not the digits of other scripts.
  if (rule.digitsOnly && !(text.size() == 1 && text.front() >= '0' && text.front() <= '9')) {
    ui::Beep();
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

void FrmActions::browse() {
  QFileDialog cmndlg(this);
  cmndlg.setObjectName("cmndlg");
  cmndlg.setFileMode(QFileDialog::ExistingFile);
  cmndlg.setOption(QFileDialog::DontUseNativeDialog);
  if (services_.dialogs.run(cmndlg) == QDialog::Accepted && !cmndlg.selectedFiles().isEmpty())
    browsed_ = cmndlg.selectedFiles().front();
  // This runs after a cancel too: the box then gets the file picked last while this dialog has
  // been open, or empty text if none was picked.
  ui_->cboCustom->setEditText(browsed_);
}

// The logic sees only its own fields, so the boxes are read first. When it refuses, the dialog
// stays open with the text as typed.
void FrmActions::ok() {
  readFields();
  if (logic_.ok()) accept();
}

std::optional<AlertActions> RunActionDialog(ui::Services services, db::Connection& db,
                                            MailDefaults mailDefaults,
                                            const std::vector<ActionTab>& tabs, QWidget* parent) {
  FrmActions dialog(services, db, std::move(mailDefaults), tabs, parent);
  services.dialogs.run(dialog);
  // The outcome is taken from the logic and not from the runner's result. Cancel and the window's
  // close button only reject the dialog without telling the logic, so this relies on bCancel
  // holding true until an OK succeeds.
  if (dialog.logic().bCancel) return std::nullopt;
  return dialog.logic().results;
}

}  // namespace cvd::alerts
