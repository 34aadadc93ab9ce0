// What the main window needs of the Systems window (frmDevices, console/views), which it opens
// at its first activation and reads when it closes. The program hands the main window a
// factory for it, so the main window builds without the views.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "console/common/system_rows.h"

class QWidget;

namespace cvd::console {

class MainWindow;

class SystemsWindow {
 public:
  virtual ~SystemsWindow() = default;
  // The form the main window shows as a child window; it owns this object.
  virtual QWidget& form() = 0;
  // First activation: counts the traps, starts the feed and the timers.
  virtual void Custom_Activate() = 0;
  // Recounts the stored traps and restarts the feed.
  virtual void Reset() = 0;
  // The live-feed boundary: every unacknowledged trap below this EventTime has been read.
  virtual std::int32_t PrevMaxTicks() const = 0;
  // Of the second PrevMaxTicks, the traps up to this SequenceNumber have been read too (0: none).
  virtual std::int32_t PrevMaxSequence() const = 0;
  // The console's start in EventTime units.
  virtual std::int32_t StartTimeTicks() const = 0;
  // Disables tmrResolve and tmrCheckTraps, so no live trap arrives any more.
  virtual void stopTimers() = 0;
  // lvDevices, and the rows written back after the exit stored new systems.
  virtual std::vector<SystemRow> systemRows() const = 0;
  virtual void setSystemRows(const std::vector<SystemRow>& rows) = 0;
  // Recolours the rows from their counts.
  virtual void UpdateColors() = 0;
  // The row the popup menu was opened on (the current row), if any.
  virtual std::optional<SystemRow> selectedSystem() const = 0;
  // Opens the per-system trap window of a system.
  virtual void ShowPerDeviceWindow(const std::string& SourceName, const std::string& IPAddress) = 0;
};

// Makes the Systems window of `gMainForm` (loaded, not yet shown).
using SystemsWindowFactory = std::function<SystemsWindow*(MainWindow& gMainForm)>;

}  // namespace cvd::console
