/*
 * Works a form's controls by object name and throws an Error where a user could not act. Lookups
 * go through child, which demands exactly one match, and mostly through control, which also checks
 * the kind; the acting methods then ask Workable before they touch anything. Text boxes, lists and
 * buttons are worked by their own methods and signals, while views and splitters get events sent
 * straight to them. Direct signals and sent events are handled before the call returns.
 */
#include "ui/testing/form_driver.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSplitter>
#include <QToolButton>

#include "ui/widgets/up_down.h"

namespace cvd::ui::testing {

namespace {

// isVisibleTo asks whether the control would show if the form did, so a form that was never shown
// can be driven too. A disabled or hidden parent inside the form rules its children out as well.
bool Workable(const QWidget& control, const QWidget& form) {
  return control.isEnabled() && control.isVisibleTo(&form);
}

// `button` is the one that caused the event and `held` those down after it: a left press has left
// in both, a move has none and left, a release has left and none.
void SendMouse(QWidget& target, QEvent::Type type, QPoint at, Qt::MouseButton button,
               Qt::MouseButtons held) {
  QMouseEvent event(type, at, target.mapToGlobal(at), button, held, Qt::NoModifier);
  QApplication::sendEvent(&target, &event);
}

}  // namespace

std::string FormDriver::caption() const { return form_.windowTitle().toStdString(); }

QWidget& FormDriver::child(const char* name) const {
  // Searches all levels below the form, not just its direct children; the form itself is not among
  // the matches.
  auto matches = form_.findChildren<QWidget*>(name);
  if (matches.empty()) fail(name, "is not there");
  if (matches.size() > 1) fail(name, "names " + std::to_string(matches.size()) + " controls");
  return *matches.front();
}

void FormDriver::fail(const char* name, const std::string& problem) const {
  throw Error(form_.objectName().toStdString() + ": the control \"" + name + "\" " + problem);
}

std::string FormDriver::text(const char* name) const {
  QWidget& found = child(name);
  if (auto* label = qobject_cast<QLabel*>(&found)) return label->text().toStdString();
  if (auto* button = qobject_cast<QAbstractButton*>(&found)) return button->text().toStdString();
  if (auto* box = qobject_cast<QLineEdit*>(&found)) return box->text().toStdString();
  if (auto* list = qobject_cast<QComboBox*>(&found)) return list->currentText().toStdString();
  if (auto* frame = qobject_cast<QGroupBox*>(&found)) return frame->title().toStdString();
  fail(name, std::string("is a ") + found.metaObject()->className() + ", which shows no text");
}

std::vector<std::string> FormDriver::items(const char* name) const {
  auto& list = control<QComboBox>(name);
  std::vector<std::string> texts;
  for (int i = 0; i < list.count(); ++i) texts.push_back(list.itemText(i).toStdString());
  return texts;
}

void FormDriver::type(const char* name, const std::string& text) const {
  auto& box = control<QLineEdit>(name);
  if (box.isReadOnly() || !Workable(box, form_)) fail(name, "cannot be typed into");
  // setText emits textChanged but not textEdited, which Qt keeps for the user's own edits, so that
  // signal is emitted by hand. It carries the text the box took: with a maximum length of 3,
  // "12345" goes out as "123".
  box.setText(QString::fromStdString(text));
  box.textEdited(box.text());
}

void FormDriver::choose(const char* name, const std::string& item) const {
  auto& list = control<QComboBox>(name);
  if (!Workable(list, form_)) fail(name, "cannot be worked");
  int index = list.findText(QString::fromStdString(item), Qt::MatchExactly);
  if (index < 0) fail(name, "holds no item \"" + item + "\"");
  // setCurrentIndex signals only a change of index, and activated is Qt's signal for a user's
  // choice. Emitting it here reaches its handlers even when the item was already the current one.
  list.setCurrentIndex(index);
  list.activated(index);
}

void FormDriver::click(const char* name) const {
  auto& button = control<QAbstractButton>(name);
  if (!Workable(button, form_)) fail(name, "cannot be clicked");
  // Runs the whole press and release, so a check box toggles and its slots are called before this
  // returns.
  button.click();
}

void FormDriver::stepUp(const char* name) const {
  auto& upDown = control<UpDown>(name);
  if (!Workable(upDown, form_)) fail(name, "cannot be clicked");
  upDown.upButton()->click();
}

void FormDriver::stepDown(const char* name) const {
  auto& upDown = control<UpDown>(name);
  if (!Workable(upDown, form_)) fail(name, "cannot be clicked");
  upDown.downButton()->click();
}

void FormDriver::clickAt(const char* view, QPoint at, Qt::MouseButton button, int clicks) const {
  auto& list = control<QAbstractItemView>(view);
  if (!Workable(list, form_)) fail(view, "cannot be clicked");
  // Item views take their mouse events on the viewport, and `at` is in its coordinates, without
  // headers or frame.
  QWidget& area = *list.viewport();
  for (int i = 0; i < clicks; ++i) {
    // Two clicks give press, release, double-click, release, the order in which Qt reports a real
    // double-click; the second press is replaced, not added to.
    SendMouse(area, i == 0 ? QEvent::MouseButtonPress : QEvent::MouseButtonDblClick, at, button,
              button);
    SendMouse(area, QEvent::MouseButtonRelease, at, button, Qt::NoButton);
  }
}

void FormDriver::contextMenuAt(const char* view, QPoint at) const {
  auto& list = control<QAbstractItemView>(view);
  if (!Workable(list, form_)) fail(view, "cannot be clicked");
  // No mouse press goes with this request, so a case that needs the item selected by a press has
  // to click it first.
  QContextMenuEvent event(QContextMenuEvent::Mouse, at, list.viewport()->mapToGlobal(at));
  QApplication::sendEvent(list.viewport(), &event);
}

void FormDriver::dragSplitter(const char* name, int to, const std::function<void()>& held) const {
  auto& splitter = control<QSplitter>(name);
  if (!Workable(splitter, form_) || splitter.count() != 2) fail(name, "cannot be dragged");
  // Qt numbers a splitter's handles by the pane that follows them, and handle 0 is always hidden;
  // with two panes the handle between them is 1.
  QWidget& handle = *splitter.handle(1);
  const QPoint from = handle.rect().center();
  // `to` is measured from the splitter but the events need the handle's own coordinates: with the
  // handle at x = 100, a `to` of 150 becomes 50. Worked out before the press, because the mapping
  // shifts once the handle moves.
  const QPoint end = splitter.orientation() == Qt::Horizontal
                         ? QPoint(handle.mapFrom(&splitter, QPoint(to, 0)).x(), from.y())
                         : QPoint(from.x(), handle.mapFrom(&splitter, QPoint(0, to)).y());
  SendMouse(handle, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
  // The held left button is what makes the handle follow; a move without it is ignored.
  SendMouse(handle, QEvent::MouseMove, end, Qt::NoButton, Qt::LeftButton);
  if (held) held();
  SendMouse(handle, QEvent::MouseButtonRelease, end, Qt::LeftButton, Qt::NoButton);
}

}  // namespace cvd::ui::testing
