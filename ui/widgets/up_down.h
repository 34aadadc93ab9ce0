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
  UpDown(QLineEdit* buddy, int minimum, int maximum, int increment, QWidget* parent = nullptr);

  int value() const { return value_; }
  // Clamped into [minimum, maximum]; the buddy shows the number.
  void setValue(int value);
  void stepUp() { setValue(value_ + increment_); }
  void stepDown() { setValue(value_ - increment_); }

  QToolButton* upButton() const { return up_; }
  QToolButton* downButton() const { return down_; }

 private:
  QLineEdit* buddy_;
  QToolButton* up_;
  QToolButton* down_;
  int minimum_, maximum_, increment_;
  int value_;
};

}  // namespace cvd::ui
