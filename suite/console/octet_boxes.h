// The three octet boxes of a subnet as the console's windows take them (the group wizard's
// subnet page, Add Subnet): digits only, the whole text selected when a box is entered, "."
// and a full box passing the focus on by OctetFocus's rules, and, where the window asks for
// it, backspace in an empty box going back to the box before.
#pragma once

#include <QObject>
#include <array>
#include <functional>

#include "suite/console/discovery_logic.h"

class QLineEdit;
class QWidget;

namespace cvd::suite {

class OctetBoxes : public QObject {
  Q_OBJECT

 public:
  // `after` takes the focus from the third box. `changed` runs after each edit of a box by
  // the user, before the focus moves on (it may rewrite the box, as a value above 255).
  OctetBoxes(std::array<QLineEdit*, 3> boxes, QWidget* after, bool backspaceGoesBack,
             std::function<void(int box)> changed, QObject* parent);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void moveTo(int box);

  std::array<QLineEdit*, 3> boxes_;
  QWidget* after_;
  bool backspaceGoesBack_;
  std::function<void(int)> changed_;
  OctetFocus focus_;
  QLineEdit* enteredByClick_ = nullptr;  // entered by a click whose button is not yet up
};

}  // namespace cvd::suite
