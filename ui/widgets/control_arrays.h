// Control arrays of a form: controls laid out as "Trap_0" in a .ui file (a name the .ui format
// accepts) are known to the windows and their tests by the array's name, "Trap(0)".
#pragma once

class QWidget;

namespace cvd::ui {

// Renames every child of `form` named "<letters>_<digits>" to "<letters>(<digits>)".
void NameControlArrays(QWidget& form);

}  // namespace cvd::ui
