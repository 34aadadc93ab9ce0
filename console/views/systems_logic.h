// What the Systems window (frmDevices) holds and does, free of any window: one row per system
// that sends traps, counting its unacknowledged, unfiltered traps by severity, with an icon and
// a colour for the most severe of them; the status-bar texts; Reset, which counts the stored
// traps below PrevMaxTicks and starts the event feed from there; and the poll tick, which
// counts what the feed delivers. Together every unacknowledged trap is counted once.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "console/common/busy_indicator.h"
#include "console/common/console_context.h"
#include "console/common/debug_log.h"
#include "console/common/event_feed.h"
#include "console/common/system_rows.h"
#include "console/traps/trap_caches.h"
#include "db/odbc/database.h"
#include "ui/prompt.h"

namespace cvd::console {

// Row colours as RGB: black for severities 0 to 2, then blue, orange and red.
inline constexpr std::uint32_t kBlack = 0x000000, kBlue = 0x0000FF, kOrange = 0xFD7404,
                               kRed = 0xFF0000;
std::uint32_t SeverityColour(int severity);

inline constexpr const char* kInitializingText = "Initializing...";
inline constexpr const char* kFeedFailedText =
    "Could not start thread to receive new traps. You may not be able to view new incoming traps.";
// The poll timer's interval; the trap rate is per minute of these ticks.
inline constexpr int kCheckTrapsInterval = 3000;
inline constexpr int kResolveInterval = 4000;

struct SystemsListRow {
  SystemRow row;
  int icon = 1;  // image of imlSeverity: severity + 1
  std::uint32_t colour = kBlack;
  bool operator==(const SystemsListRow&) const = default;
};

// The status bar sbDevicesInfo, panels 1 to 8.
using StatusPanels = std::array<std::string, 8>;

struct SystemsSeams {
  db::Connection& db;  // gDbConnection
  traps::TrapCaches& caches;
  ConsoleContext& context;
  EventFeed& feed;
  ui::Prompt& prompt;
  BusyIndicator& busy;
  const DebugLog& log;
  // Shows the view-option prompt for that many unacknowledged traps; the answer lands in
  // context.gViewOption.
  std::function<void(std::int32_t count)> askViewOption;
  // RefreshTrapWindows: repaints the live trap windows and the Systems window.
  std::function<void()> refresh;
};

class SystemsLogic {
 public:
  SystemsLogic(SystemsSeams seams, std::int32_t startTimeTicks);

  std::int32_t StartTimeTicks() const { return startTimeTicks_; }
  std::int32_t PrevMaxTicks() const { return prevMaxTicks_; }
  // The SequenceNumber of the last trap the feed delivered of the second PrevMaxTicks, 0 when
  // it delivered none of it yet: those traps have been read as well.
  std::int32_t PrevMaxSequence() const { return prevMaxSequence_; }
  const std::vector<SystemsListRow>& rows() const { return rows_; }
  std::vector<SystemRow> systemRows() const;
  // The rows as the main window's exit left them (a stored name may replace a new one).
  void setSystemRows(const std::vector<SystemRow>& rows);
  const StatusPanels& panels() const { return panels_; }

  // One row per system of the monitored-systems list, in list order, with zero counts.
  void FillFromSystemList();
  // Counts the stored unacknowledged traps below the newest stored time (asking the view
  // option at the first reset when they are more than the view limit), then restarts the
  // feed from that time. A reset that fails because the database cannot be reached throws
  // and is run again by a later tick, once the database is back.
  void Reset();
  // A reset failed for an unreachable database and waits to be run again.
  bool ResetPending() const { return resetPending_; }
  void AddTrapToSystem(const traps::TrapInfo& trap);
  void UpdateColors();
  void ClearSystemCounts();
  void UpdateStatistics();
  // tmrCheckTraps: drains the feed, counting each unfiltered trap on its row and handing it
  // to `handOn` (the live trap windows). A trap whose resolution fails is shown under
  // fallback names (the error goes to the debug log); one that cannot be resolved because
  // the database cannot be reached waits, with those after it, for a tick that reaches it.
  // A reset still pending runs first. Any other error ends the tick (to the debug log) and
  // returns false; what is still queued is drained at the next tick.
  // `beforeDrain` runs after the pending reset step, told whether a reset ran.
  bool CheckTraps(const std::function<void(const traps::TrapInfo&)>& handOn = {},
                  const std::function<void(bool reset)>& beforeDrain = {});
  // A system named by the resolver: the first row of that address takes the name.
  void nameSystem(const std::string& address, const std::string& name);

  // The query before the window closes: false when the user closed it (it is minimised
  // instead); true for any other reason, after setting gAckBeforeTime to PrevMaxTicks and
  // gAckThroughSequence to PrevMaxSequence.
  bool queryUnload(bool closedByUser);

 private:
  SystemsListRow& rowOf(const traps::TrapInfo& trap);
  void resetOnce();
  // The next event: the one held back by the last tick first, then the feed's.
  bool takeEvent(FeedEvent& event);

  SystemsSeams s_;
  std::int32_t startTimeTicks_;
  std::int32_t prevMaxTicks_ = 0;
  std::int32_t prevMaxSequence_ = 0;
  std::int32_t ratePeriodTicks_ = 1;
  std::int32_t ratePeriodTraps_ = 0;
  bool viewOptionAsked_ = false;
  bool feedStarted_ = false;
  bool resetPending_ = false;
  // An event taken from the feed that could not be resolved for want of the database.
  std::optional<FeedEvent> heldBack_;
  std::vector<SystemsListRow> rows_;
  StatusPanels panels_;
};

}  // namespace cvd::console
