/*
 * Steps a number with two arrow buttons and keeps it within a range. Clicks, direct steps and
 * changes of range or buddy all go through setValue, which clamps the number and writes it to the
 * buddy. The buddy's text is not read back, so the number held here is the one that counts.
 */
#include "ui/widgets/up_down.h"

#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace cvd::ui {

UpDown::UpDown(QWidget* parent) : QWidget(parent) {
  up_ = new QToolButton(this);
  up_->setArrowType(Qt::UpArrow);
  down_ = new QToolButton(this);
  down_->setArrowType(Qt::DownArrow);
  for (QToolButton* button : {up_, down_}) {
    // Holding a button down repeats its clicked signal, and so the step.
    button->setAutoRepeat(true);
    button->setFixedSize(18, 11);
    button->setFocusPolicy(Qt::NoFocus);
  }
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(up_);
  column->addWidget(down_);
  connect(up_, &QToolButton::clicked, this, [this] { stepUp(); });
  connect(down_, &QToolButton::clicked, this, [this] { stepDown(); });
}

UpDown::UpDown(QLineEdit* buddy, int minimum, int maximum, int increment, QWidget* parent)
    : UpDown(parent) {
  increment_ = increment;
  setBuddy(buddy);
  setRange(minimum, maximum);
  // The range alone would leave 0 standing in a range of -5 to 5; this starts the number at -5.
  setValue(minimum);
}

void UpDown::setBuddy(QLineEdit* buddy) {
  buddy_ = buddy;
  setValue(value_);
}

void UpDown::setRange(int minimum, int maximum) {
  minimum_ = minimum;
  maximum_ = maximum;
  setValue(value_);
}

void UpDown::setValue(int value) {
  // std::clamp needs minimum_ to be no greater than maximum_. From 9, a step of 3 with a maximum
  // of 10 gives 10, and the next step down gives 7.
  value_ = std::clamp(value, minimum_, maximum_);
  if (buddy_) buddy_->setText(QString::number(value_));
}

}  // namespace cvd::ui
