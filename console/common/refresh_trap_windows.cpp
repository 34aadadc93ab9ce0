/*
 * Walks the child windows from the last to the first and calls repaint(), not update(), so the
 * painting is done before the function returns.
 */
#include "console/common/refresh_trap_windows.h"

#include <QMdiArea>
#include <QMdiSubWindow>

#include "ui/widgets/mdi.h"

namespace cvd::console {

void RefreshTrapWindows(const QMdiArea& mainArea) {
  auto children = ui::ChildWindows(mainArea);
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    QWidget* form = (*it)->widget();
    if (form && (form->objectName() == "frmTraps" || form->objectName() == "frmDevices"))
      (*it)->repaint();
  }
}

}  // namespace cvd::console
