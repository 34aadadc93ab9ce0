// What the console's child windows (the Systems window, the trap windows and their dialogs)
// ask of the main window (frmMain, console/shell), which implements it: the shared values,
// the connection and caches it opened, the seams, the severity images, the busy box, the MDI
// area, and the commands and popup menus it owns. So the child windows build without it.
#pragma once

#include <QList>

#include "console/common/busy_indicator.h"
#include "console/common/console_context.h"
#include "console/common/console_pictures.h"
#include "console/common/debug_log.h"
#include "console/traps/trap_caches.h"
#include "db/odbc/database.h"
#include "ui/widgets/services.h"

class QMdiArea;
class QMenu;
class QWidget;

namespace cvd::console {

class SystemsWindow;

class MainWindow {
 public:
  virtual ~MainWindow() = default;

  // The main window itself, owner of the child windows' dialogs.
  virtual QWidget& widget() = 0;
  virtual QMdiArea& mdiArea() const = 0;
  // imlSeverity: image n at index n - 1.
  virtual const QList<SeverityImage>& imlSeverity() const = 0;
  virtual ui::Services services() const = 0;
  virtual ConsoleContext& context() = 0;
  // gDbConnection and the trap caches, valid from the load until the unload.
  virtual db::Connection& connection() = 0;
  virtual traps::TrapCaches& caches() = 0;
  virtual const DebugLog& debugLog() const = 0;
  virtual BusyIndicator& busyIndicator() = 0;
  // The Systems window once the first activation opened it; nullptr before.
  virtual SystemsWindow* systemsWindow() const = 0;

  // Enables or disables the commands that act on a trap window (Print Preview, Clear /
  // Acknowledge Trap(s), Trap Details, Window Properties and the Trap Details button); Clear /
  // Acknowledge Trap(s) only when `acknowledge` is set too (history windows leave it off).
  virtual void enableTrapCommands(bool enabled, bool acknowledge) = 0;
  // The trap windows' popup menu, and the states of its Trap Details and Clear / Acknowledge
  // Trap(s) items.
  virtual QMenu& mnufrmTrapsPopUpMenu() const = 0;
  virtual void enableTrapPopup(bool details, bool acknowledge) = 0;
  // The popup menu of the Systems window.
  virtual QMenu& mnufrmDevicesPopUpMenu() const = 0;
  // Arranges the child windows (0 cascade, 1 tile horizontal, 2 tile vertical), the Systems
  // window at the back, and remembers the arrangement.
  virtual void arrange(int mode) = 0;
};

}  // namespace cvd::console
