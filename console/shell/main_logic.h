// What the console's main window (frmMain) does when it loads and when it closes, free of any
// window: it opens the console's one database connection (gDbConnection) and fills the trap
// caches; at close it asks whether to acknowledge the shown traps, stops the live feed, stores
// the systems met for the first time, acknowledges, and writes the window placement back.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "console/common/busy_indicator.h"
#include "console/common/console_context.h"
#include "console/common/debug_log.h"
#include "console/common/event_feed.h"
#include "console/common/system_rows.h"
#include "console/traps/trap_caches.h"
#include "db/odbc/database.h"
#include "platform/registry/registry.h"
#include "ui/prompt.h"

namespace cvd::console {

inline constexpr const char* kDbOpenFailedText =
    "Could not open a connection to the database. This could be due to a failed / incomplete "
    "install.";
inline constexpr const char* kInitFailedText =
    "An initialization error occured. This could be due to a failed / incomplete install.";
inline constexpr const char* kSystemsFailedText =
    "Could not read system information from the Database.";
inline constexpr const char* kCategoriesFailedText =
    "Could not read category information from the Database.";
inline constexpr const char* kFiltersFailedText =
    "Could not read filter information from the Database.";
inline constexpr const char* kAckQuestionText = "Do you want to acknowledge all traps?";
inline constexpr const char* kFeedNotStoppedText =
    "Could not stop the thread that receives new traps.";
inline constexpr const char* kSavingText = "Saving New Data";
inline constexpr const char* kUnloadingText = "Unloading...";

// The main window's placement as stored: twips, and 0 normal, 1 minimised, 2 maximised.
// The defaults are those of a first start.
struct MainPlacement {
  int left = 1000, top = 1000, width = 6500, height = 6500;
  int state = 2;
  bool operator==(const MainPlacement&) const = default;
};
// Per-user settings "Kestrion" / "Settings": MainLeft, MainTop, MainWidth, MainHeight,
// MainWindowState, each read with its default.
MainPlacement ReadMainPlacement(const reg::Registry& registry);
// A minimised window writes nothing; a maximised one only MainWindowState, so it keeps its
// last normal geometry; a normal one all five values.
void SaveMainPlacement(const reg::Registry& registry, const MainPlacement& current);

// The command time-out of gDbConnection: every statement the console runs on it gives up
// after this long (a lock held by a compaction would otherwise hang the window).
inline constexpr std::chrono::seconds kCommandTimeout{480};

// Opens the data source cvddb (time-out 120 s) with no user name or password; throws on
// failure.
using OpenDatabaseFn = std::function<std::unique_ptr<db::Connection>()>;
// StopRecvEvents of libKxsIns.so.
using StopRecvEventsFn = std::function<std::int32_t()>;

class MainLogic {
 public:
  MainLogic(reg::Registry registry, ConsoleContext& context, ui::Prompt& prompt, DebugLog log,
            OpenDatabaseFn openDatabase, StopRecvEventsFn stopRecvEvents);

  // The load handler: sets the console values, opens gDbConnection and fills the system,
  // category and filter caches. On a failure it shows the message for it and returns false:
  // the program then ends.
  bool load();

  // The command time-out the load sets on the connection (kCommandTimeout until set).
  void setCommandTimeout(std::chrono::seconds timeout) { commandTimeout_ = timeout; }

  // Valid after a successful load until unload.
  db::Connection& connection() { return *gDbConnection_; }
  traps::TrapCaches& caches() { return *caches_; }
  const DebugLog& debugLog() const { return log_; }

  // The main window's query-unload, with the Systems window's rows (its timers already
  // stopped): sets gMainUnloading; when a row shows traps, asks whether to acknowledge them
  // all; stops the live feed; stores the systems met for the first time (a row whose address
  // is stored under another name gets that name). The close never stops: a failure goes to
  // the debug log.
  void queryUnload(std::vector<SystemRow>& rows, BusyIndicator& busy);
  // The unload, once the child windows have closed: acknowledges the traps below
  // gAckBeforeTime when the answer was Yes, writes the placement, releases the caches and the
  // connection.
  void unload(const MainPlacement& current, BusyIndicator& busy);

 private:
  void fail(const char* text) const;

  reg::Registry registry_;
  ConsoleContext& context_;
  ui::Prompt& prompt_;
  DebugLog log_;
  OpenDatabaseFn openDatabase_;
  StopRecvEventsFn stopRecvEvents_;
  std::chrono::seconds commandTimeout_ = kCommandTimeout;
  std::unique_ptr<db::Connection> gDbConnection_;
  std::unique_ptr<traps::TrapCaches> caches_;
};

}  // namespace cvd::console
