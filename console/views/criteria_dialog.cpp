/*
 * Carries values between a form's controls and CriteriaLogic, which decides what they mean. The
 * subclass sets up its controls and then calls wire(); the first show event lets the logic load
 * its lists, and OK copies the name and time range back before the logic completes the criteria.
 * State flows to the controls through showState(), with showing_ set so that handlers do not take
 * its changes for the user's. The time range exists in only some forms, so its controls are looked
 * for before use.
 */
#include "console/views/criteria_dialog.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimeEdit>
#include <QTimer>

#include "console/common/trap_selection_panel.h"
#include "ui/widgets/display_text.h"

namespace cvd::console {

namespace {

using ui::Q;

QDate DateOf(const LocalMoment& m) { return QDate(m.year, m.month, m.day); }
QTime TimeOf(const LocalMoment& m) { return QTime(m.hour, m.minute, m.second); }
LocalMoment MomentOf(const QDate& date, const QTime& time) {
  return {date.year(), date.month(), date.day(), time.hour(), time.minute(), time.second()};
}

}  // namespace

CriteriaDialog::CriteriaDialog(CriteriaForm form, db::Connection& db, const ConsoleContext& context,
                               const ui::Clock& clock, const WindowCriteria& criteria,
                               const QString& windowName, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      logic_(form, db, context.gTimeZoneBias, *this),
      clock_(clock) {
  // The caller's members stand until OK in edit mode; the cancel flag is the dialog's own.
  const bool cancel = logic_.criteria.bCancel;
  // This copies every member, the cancel flag included. Without putting the saved flag back, a
  // false left in the caller's criteria would make a dialog closed without OK look accepted.
  logic_.criteria = criteria;
  logic_.criteria.bCancel = cancel;
  logic_.txtWindowName = windowName.toStdString();
}

template <class T>
T& CriteriaDialog::control(const char* name) const {
  // The result is not tested, so the name and type must belong to a control the form has. Controls
  // a form may lack are looked up with findChild and a null test first.
  return *findChild<T*>(QString::fromLatin1(name));
}

QString CriteriaDialog::windowName() const { return Q(logic_.txtWindowName); }

void CriteriaDialog::wire() {
  control<TrapSelectionPanel>("trapSelection").attach(logic_.panel());
  if (auto* from = findChild<QDateEdit*>("DTPFromDate")) {
    for (auto* date : {from, findChild<QDateEdit*>("DTPToDate")})
      date->setDateRange(DateOf(kEarliestDate), DateOf(kLatestDate));
  }
  auto& name = control<QLineEdit>("txtWindowName");
  name.installEventFilter(this);
  // Switching the view shows the whole state again; what the user typed must be part of it.
  connect(&name, &QLineEdit::textEdited, this,
          [this](const QString& text) { logic_.txtWindowName = text.toStdString(); });
  connect(&control<QRadioButton>("optEvtGrp"), &QRadioButton::toggled, this, [this](bool on) {
    // Changing the choice makes both radio buttons signal, one going off and one going on. Only
    // the one going on acts, and neither does while showState() sets them.
    if (!on || showing_) return;
    logic_.chooseCategoryView();
    showState();
  });
  connect(&control<QRadioButton>("optCustom"), &QRadioButton::toggled, this, [this](bool on) {
    if (!on || showing_) return;
    logic_.chooseCustomView();
    showState();
  });
  auto& categories = control<QComboBox>("cboEvtGrps");
  connect(&categories, &QComboBox::activated, this,
          [this](int index) { logic_.chooseCategory(index); });
  // The activated signal comes only from the user, but the edit text also changes when showState()
  // refills the list, so this handler needs the test.
  connect(&categories, &QComboBox::editTextChanged, this, [this](const QString& text) {
    if (!showing_) logic_.typeCategory(text.toStdString());
  });
  connect(&control<QPushButton>("cmdOK"), &QPushButton::clicked, this, [this] { ok(); });
  connect(&control<QPushButton>("cmdCancel"), &QPushButton::clicked, this, &QDialog::reject);
  showState();
  // This size fits the state before activation; showEvent() measures again, since the read-only
  // view hides the pickers and lengthens the labels.
  setFixedSize(sizeHint());
}

void CriteriaDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A later show of the same dialog must not load the lists again or put the defaults over the
  // user's choices.
  if (activated_) return;
  activated_ = true;
  // Painted now, because the load below keeps the event loop waiting.
  repaint();
  try {
    logic_.Activate(clock_.now());
  } catch (...) {
    // Lists that cannot be read (the database out of reach): the dialog closes as cancelled
    // and its caller reports the failure.
    failure_ = std::current_exception();
    // Queued, so that the dialog closes from the event loop and not in the middle of its own show
    // event.
    QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
    return;
  }
  showState();
  setFixedSize(sizeHint());
}

void CriteriaDialog::showState() {
  // Without the flag, emptying the category list below could send an empty text to typeCategory()
  // and lose the category about to be shown.
  showing_ = true;
  setWindowTitle(Q(logic_.caption()));
  control<QLineEdit>("txtWindowName").setText(Q(logic_.txtWindowName));
  control<QGroupBox>("freParameters").setTitle(Q(logic_.parametersFrame()));
  auto& category = control<QRadioButton>("optEvtGrp");
  auto& custom = control<QRadioButton>("optCustom");
  (logic_.categoryView() ? category : custom).setChecked(true);
  category.setEnabled(logic_.optionsEnabled());
  custom.setEnabled(logic_.optionsEnabled());
  auto& categories = control<QComboBox>("cboEvtGrps");
  categories.clear();
  for (const auto& name : logic_.categories()) categories.addItem(Q(name));
  // Adding the first item to an empty list makes it current and changes the edit text, so the text
  // is set after the items.
  categories.setEditText(Q(logic_.categoryText()));
  categories.setEnabled(logic_.categoryEnabled());
  if (auto* range = findChild<QGroupBox*>("freTimeRange")) {
    range->setTitle(Q(logic_.timeRangeFrame()));
    control<QLabel>("lblFrom").setText(Q(logic_.fromLabel()));
    control<QLabel>("lblTo").setText(Q(logic_.toLabel()));
    for (const char* name : {"DTPFromDate", "DTPFromTime", "DTPToDate", "DTPToTime"})
      control<QWidget>(name).setVisible(logic_.pickersVisible());
    control<QDateEdit>("DTPFromDate").setDate(DateOf(logic_.from()));
    control<QTimeEdit>("DTPFromTime").setTime(TimeOf(logic_.from()));
    control<QDateEdit>("DTPToDate").setDate(DateOf(logic_.to()));
    control<QTimeEdit>("DTPToTime").setTime(TimeOf(logic_.to()));
  }
  showing_ = false;
}

void CriteriaDialog::ok() {
  logic_.txtWindowName = control<QLineEdit>("txtWindowName").text().toStdString();
  // Hidden pickers belong to the read-only view, where the stored range stands and nothing is read
  // back.
  if (findChild<QGroupBox*>("freTimeRange") && logic_.pickersVisible()) {
    logic_.setFrom(MomentOf(control<QDateEdit>("DTPFromDate").date(),
                            control<QTimeEdit>("DTPFromTime").time()));
    logic_.setTo(
        MomentOf(control<QDateEdit>("DTPToDate").date(), control<QTimeEdit>("DTPToTime").time()));
  }
  // The name and range must be in the logic by now, as this call turns the range into ticks. In
  // edit mode it also extends the window name, so the field is filled again afterwards.
  logic_.Ok();
  showing_ = true;
  control<QLineEdit>("txtWindowName").setText(Q(logic_.txtWindowName));
  showing_ = false;
  accept();
}

// Calls nest: for new criteria, Activate() and the chooseCategoryView() inside it take the depth
// through 1, 2, 1, 0, and only the outer pair touches the cursor and the buttons.
void CriteriaDialog::BeginBusy() {
  if (busyDepth_++ > 0) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  control<QPushButton>("cmdOK").setEnabled(false);
  control<QPushButton>("cmdCancel").setEnabled(false);
}

void CriteriaDialog::EndBusy() {
  // Qt stacks override cursors, so the one set by the outermost call is restored exactly once.
  if (--busyDepth_ > 0) return;
  QApplication::restoreOverrideCursor();
  control<QPushButton>("cmdOK").setEnabled(true);
  control<QPushButton>("cmdCancel").setEnabled(true);
}

bool CriteriaDialog::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusIn) {
    // Selecting is put off until the current events are done, because the mouse press that brought
    // the focus would otherwise place the cursor and drop the selection. The box is the timer's
    // context, so nothing runs if it is destroyed first.
    if (auto* box = qobject_cast<QLineEdit*>(watched))
      QTimer::singleShot(0, box, &QLineEdit::selectAll);
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace cvd::console
