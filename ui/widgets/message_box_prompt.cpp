/*
 * Turns prompt requests into blocking Qt dialogs and their results back into the prompt's own
 * types. Both show and input switch to the normal pointer first and then ask owner for the window
 * to stand over. That method tries its candidates in a fixed order; one of them, the window active
 * last, is kept current by a signal connection made in the constructor.
 */
#include "ui/widgets/message_box_prompt.h"

#include <QApplication>
#include <QGuiApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QWindow>

#include "ui/widgets/cursor.h"
#include "ui/widgets/display_text.h"

namespace cvd::ui {

namespace {

QMessageBox::Icon ToQt(Icon icon) {
  switch (icon) {
    case Icon::Critical:
      return QMessageBox::Critical;
    case Icon::Question:
      return QMessageBox::Question;
    case Icon::Warning:
      return QMessageBox::Warning;
    case Icon::Information:
      return QMessageBox::Information;
    case Icon::None:
      break;
  }
  // Stands after the switch so that a number outside the enum also gets a box without an icon.
  return QMessageBox::NoIcon;
}

struct ButtonSet {
  QMessageBox::StandardButtons buttons;
  QMessageBox::StandardButton defaultButton;  // the first button, as message boxes choose
  QMessageBox::StandardButton escapeButton;
};

// The escape button is what Escape or closing the box counts as. With Ok alone that is Ok, so such
// a box cannot be dismissed with another answer; AbortRetryIgnore gives Ignore, and the sets with
// a Cancel button give Cancel.
ButtonSet ToQt(Buttons buttons) {
  switch (buttons) {
    case Buttons::Ok:
      return {QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Ok};
    case Buttons::OkCancel:
      return {QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok, QMessageBox::Cancel};
    case Buttons::YesNo:
      return {QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes, QMessageBox::No};
    case Buttons::YesNoCancel:
      return {QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes,
              QMessageBox::Cancel};
    case Buttons::RetryCancel:
      return {QMessageBox::Retry | QMessageBox::Cancel, QMessageBox::Retry, QMessageBox::Cancel};
    case Buttons::AbortRetryIgnore:
      return {QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore, QMessageBox::Abort,
              QMessageBox::Ignore};
  }
  return {QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Ok};
}

// Cancel has no case of its own: it shares the default with results that match no listed button.
Answer FromQt(int button) {
  switch (button) {
    case QMessageBox::Ok:
      return Answer::Ok;
    case QMessageBox::Abort:
      return Answer::Abort;
    case QMessageBox::Retry:
      return Answer::Retry;
    case QMessageBox::Ignore:
      return Answer::Ignore;
    case QMessageBox::Yes:
      return Answer::Yes;
    case QMessageBox::No:
      return Answer::No;
    default:
      return Answer::Cancel;
  }
}

}  // namespace

MessageBoxPrompt::MessageBoxPrompt(QWidget* parent)
    : parent_(parent), watcher_(std::make_unique<QObject>()) {
  // Without an application object there is nothing to connect to, and lastActive_ stays null. A
  // prompt that is to follow activation must therefore be made after the QApplication.
  if (qApp == nullptr) return;
  // The watcher is the connection's context object: when it is destroyed with the prompt the
  // connection ends, so the lambda cannot run on a prompt that is gone.
  QObject::connect(qApp, &QGuiApplication::focusWindowChanged, watcher_.get(), [this] {
    // A change to no active window is skipped, which keeps the previous window for owner to fall
    // back on.
    if (QWidget* active = QApplication::activeWindow()) lastActive_ = active;
  });
}

MessageBoxPrompt::~MessageBoxPrompt() = default;

// A given parent wins without a check, so it must outlive the prompt. The last active window needs
// no such rule: its QPointer turns null when the window is destroyed.
QWidget* MessageBoxPrompt::owner() const {
  if (parent_) return parent_;
  if (QWidget* active = QApplication::activeWindow()) return active;
  if (QWidget* modal = QApplication::activeModalWidget()) return modal;
  if (lastActive_ && lastActive_->isVisible()) return lastActive_;
  // No window was active yet: the program's main window, the first shown that is no
  // splash, tool tip or pop-up.
  QWidget* shown = nullptr;
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (!window->isVisible() || window->isMinimized()) continue;
    Qt::WindowType type = window->windowType();
    if (type == Qt::SplashScreen || type == Qt::ToolTip || type == Qt::Popup) continue;
    // A main window ends the search at once; the first other window that qualifies is kept in case
    // no main window follows.
    if (window->inherits("QMainWindow")) return window;
    if (!shown) shown = window;
  }
  return shown;
}

Answer MessageBoxPrompt::show(const Message& message) {
  // Lives to the end of the method, so it covers the whole time the box is up.
  NormalPointer pointer;
  ButtonSet set = ToQt(message.buttons);
  QMessageBox box(ToQt(message.icon), QString::fromStdString(message.title),
                  DisplayText(message.text), set.buttons, owner());
  box.setDefaultButton(set.defaultButton);
  box.setEscapeButton(set.escapeButton);
  return FromQt(box.exec());
}

std::optional<std::string> MessageBoxPrompt::input(const InputRequest& request) {
  NormalPointer pointer;
  bool ok = false;
  QString text = QInputDialog::getText(owner(), QString::fromStdString(request.title),
                                       DisplayText(request.prompt), QLineEdit::Normal,
                                       QString::fromStdString(request.preset), &ok);
  // The flag tells a cancelled dialog from an accepted empty text: the first gives nullopt, the
  // second an empty string.
  if (!ok) return std::nullopt;
  return text.toStdString();
}

}  // namespace cvd::ui
