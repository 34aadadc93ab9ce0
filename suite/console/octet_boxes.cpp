/*
 * Moves the keyboard focus through three number boxes as the user types. Edits arrive through
 * textEdited, while keys, clicks and focus changes arrive through the event filter; both feed one
 * OctetFocus, whose answer moveTo() carries out.
 */
#include "suite/console/octet_boxes.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpressionValidator>

namespace cvd::suite {

OctetBoxes::OctetBoxes(std::array<QLineEdit*, 3> boxes, QWidget* after, bool backspaceGoesBack,
                       std::function<void(int box)> changed, QObject* parent)
    : QObject(parent),
      boxes_(boxes),
      after_(after),
      backspaceGoesBack_(backspaceGoesBack),
      changed_(std::move(changed)) {
  for (int i = 0; i < 3; ++i) {
    QLineEdit* box = boxes_[i];
    box->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]{0,3}"), box));
    box->installEventFilter(this);
    connect(box, &QLineEdit::textEdited, this, [this, i] {
      if (changed_) changed_(i);
      // The text is read after changed_ because the callback may have rewritten it: the validator
      // lets 300 through, and if the callback turns it into 255, then 255 is judged here.
      if (auto next = focus_.changed(i, boxes_[i]->text().toStdString())) moveTo(*next);
    });
  }
}

// Index 3 stands for the widget after the boxes. setFocus() without a reason reports
// OtherFocusReason, by which eventFilter() tells these moves from the user's own.
void OctetBoxes::moveTo(int box) { (box < 3 ? boxes_[box] : after_)->setFocus(); }

bool OctetBoxes::eventFilter(QObject* watched, QEvent* event) {
  for (int i = 0; i < 3; ++i) {
    if (watched != boxes_[i]) continue;
    if (event->type() == QEvent::FocusIn) {
      boxes_[i]->selectAll();
      // A box the user chose with the mouse or the tab key starts afresh.
      Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
      if (reason != Qt::OtherFocusReason) focus_.otherInput();
      // The click that gave the focus only enters the box: its press and release would put
      // the cursor where the mouse is and drop the selection.
      enteredByClick_ = reason == Qt::MouseFocusReason ? boxes_[i] : nullptr;
    }
    if (event->type() == QEvent::FocusOut && enteredByClick_ == boxes_[i])
      enteredByClick_ = nullptr;
    if (enteredByClick_ == boxes_[i]) {
      if (event->type() == QEvent::MouseButtonPress) return true;
      if (event->type() == QEvent::MouseButtonRelease) {
        enteredByClick_ = nullptr;
        return true;
      }
    }
    if (event->type() != QEvent::KeyPress) break;
    auto* key = static_cast<QKeyEvent*>(event);
    // The dot is swallowed even when the focus stays.
    if (key->text() == ".") {
      if (auto next = focus_.dot(i)) moveTo(*next);
      return true;
    }
    focus_.otherInput();
    if (backspaceGoesBack_ && key->key() == Qt::Key_Backspace && boxes_[i]->text().isEmpty() &&
        i > 0) {
      // Arriving there selects the whole text, so this key press deletes nothing and a second
      // backspace clears that box.
      boxes_[i - 1]->setFocus();
      return true;
    }
    break;
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace cvd::suite
