/*
 * Renames controls whose whole name fits the pattern: "Trap_12" becomes "Trap(12)", while
 * "Trap_1a" and "Lbl2_0" stay as they are.
 */
#include "ui/widgets/control_arrays.h"

#include <QRegularExpression>
#include <QWidget>

namespace cvd::ui {

void NameControlArrays(QWidget& form) {
  static const QRegularExpression kArrayItem("^([A-Za-z]+)_([0-9]+)$");
  for (QWidget* child : form.findChildren<QWidget*>()) {
    auto match = kArrayItem.match(child->objectName());
    if (match.hasMatch()) child->setObjectName(match.captured(1) + "(" + match.captured(2) + ")");
  }
}

}  // namespace cvd::ui
