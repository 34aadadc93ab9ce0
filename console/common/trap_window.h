// What the main window and the Systems window ask of a trap-list window (frmTraps live,
// frmReport history, console/views): the operations they call on a window they found by its
// form name. The program hands the main window a factory for its start-up window, so the main
// window builds without the views.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "console/common/trap_acknowledgement.h"
#include "console/traps/trap_info.h"

class QWidget;

namespace cvd::console {

class MainWindow;

// LoadStatus of a live window.
inline constexpr std::int32_t kAllTrapsWindow = 0;
inline constexpr std::int32_t kUserDefinedWindow = 1;
inline constexpr std::int32_t kPerSystemWindow = 2;

inline constexpr const char* kAllTrapsCaption = "All Traps ";

// What the live-trap poller asks of a live window on every tick.
class LiveTrapTarget {
 public:
  virtual ~LiveTrapTarget() = default;
  // One live trap, already resolved and not filtered; the window applies its own criteria.
  virtual void PublicAddTraps(const traps::TrapInfo& trap) = 0;
  virtual void UpdateStatusBar() = 0;
  // Before the tick's traps: reloads a window whose last reload met an unreachable database,
  // or every window when the Systems window's reset ran late (`systemsReset`).
  virtual void CatchUp(bool /*systemsReset*/) {}
};

class TrapWindow : public LiveTrapTarget {
 public:
  // The form shown as a child window; it owns this object.
  virtual QWidget& form() = 0;
  // First load: criteria (user-defined windows), placement, the first reload.
  virtual void Custom_Activate() = 0;
  virtual void ShowTrapDetail() = 0;
  // Writes WindowPrint.txt and opens it in the text viewer.
  virtual void Printable() = 0;
  // Live: reloads when the window is or was full, or `ForceReset` says so; history: reloads.
  virtual void Reset(std::int32_t ForceReset) = 0;
  // Live windows only; a history window ignores it (and PublicAddTraps).
  virtual void AcknowledgeTrap(std::int32_t SequenceNumber) = 0;
  virtual void ShowWindowParameters() = 0;
  // The list holds rows.
  virtual bool HasRows() const = 0;
  // The selected rows, the last row of the list first.
  virtual std::vector<SelectedTrap> SelectedTrapsLastFirst() const = 0;
};

// The trap window a form holds, or nullptr when it is no trap window.
TrapWindow* AsTrapWindow(QWidget* form);

// Makes a live trap window of kind `LoadStatus` for `gMainForm` (not yet shown).
using TrapWindowFactory =
    std::function<TrapWindow*(MainWindow& gMainForm, std::int32_t LoadStatus)>;
// Creates a history window for `gMainForm`, shows it and loads it (it asks its own criteria and
// closes itself when they are cancelled).
using HistoryWindowOpener = std::function<void(MainWindow& gMainForm)>;

}  // namespace cvd::console
