// An up-down control (UpDown1, ...): two arrow buttons that step a number shown in a buddy
// text box between a minimum and a maximum. The buddy is read-only where users may change
// the number only through the arrows.
#pragma once

#include <QWidget>

class QLineEdit;
class QToolButton;

namespace cvd::ui {

class UpDown : public QWidget {
  Q_OBJECT

 public:
  // As a form's .ui file makes it: no buddy, 0 to 10 by 1, until the form sets them.
  explicit UpDown(QWidget* parent = nullptr);
  UpDown(QLineEdit* buddy, int minimum, int maximum, int increment, QWidget* parent = nullptr);

  // The buddy shows the number from now on.
  void setBuddy(QLineEdit* buddy);
  // The number is clamped into the new range.
  void setRange(int minimum, int maximum);
  void setIncrement(int increment) { increment_ = increment; }

  int value() const { return value_; }
  // Clamped into [minimum, maximum]; the buddy shows the number.
  void setValue(int value);
  void stepUp() { setValue(value_ + increment_); }
  void stepDown() { setValue(value_ - increment_); }

  QToolButton* upButton() const { return up_; }
  QToolButton* downButton() const { return down_; }

 private:
  QLineEdit* buddy_ = nullptr;
  QToolButton* up_;
  QToolButton* down_;
  int minimum_ = 0, maximum_ = 10, increment_ = 1;
  int value_ = 0;
};

}  // namespace cvd::ui
