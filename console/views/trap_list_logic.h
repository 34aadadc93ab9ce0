// What a trap-list window holds and does, free of any window. One class serves both forms:
//
// - live (frmTraps): the unacknowledged traps below the Systems window's live-feed boundary,
//   newest gMaxViewTraps of them, then the live traps the poller hands in; a full window drops
//   its oldest row for each new one. Kinds: the start-up "All Traps " window, user-defined
//   windows with criteria, per-system windows of one source address;
// - history (frmReport): every stored trap in an inclusive EventTime range, read once.
//
// Rows keep the order they came in (no sorting). The status-bar texts and the selection live
// here, so that a reload can put the selection back where the user left it.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>

#include "console/common/busy_indicator.h"
#include "console/common/console_context.h"
#include "console/common/debug_log.h"
#include "console/common/trap_window.h"
#include "console/traps/trap_caches.h"
#include "console/views/trap_row.h"
#include "console/views/trap_window_dialogs.h"
#include "console/views/window_criteria.h"
#include "db/odbc/database.h"
#include "ui/prompt.h"

namespace cvd::console {

enum class TrapListMode { Live, History };

inline constexpr const char* kHistoryCaption = "Report / History ";
inline constexpr const char* kLoadingTrapsText = "Loading Trap(s)";
inline constexpr const char* kClosingWindowText = "Closing Window";
inline constexpr const char* kNoTrapsText = "There are no traps in the active window.";

// LoadPhase of a live window.
inline constexpr int kLoadPhaseLoading = 3;
inline constexpr int kLoadPhaseLoaded = 4;

// The caption of a per-system window.
std::string PerSystemCaption(const std::string& systemName);

// Told of every change to the rows, so a model over them can follow.
class TrapRowsListener {
 public:
  virtual ~TrapRowsListener() = default;
  virtual void aboutToReset() {}
  virtual void wasReset() {}
  virtual void aboutToInsert(int /*index*/) {}
  virtual void inserted() {}
  virtual void aboutToRemove(int /*index*/) {}
  virtual void removed() {}
  // The selection was set by the logic; `target` (0-based) is to be scrolled into view.
  virtual void selectionSet(int /*target*/) {}
  // The row's notes and icon changed.
  virtual void rowChanged(int /*index*/) {}
};

struct TrapListSeams {
  db::Connection& db;  // gDbConnection
  traps::TrapCaches& caches;
  ConsoleContext& context;
  ui::Prompt& prompt;
  BusyIndicator& busy;
  const DebugLog& log;
  // The Systems window's PrevMaxTicks and StartTimeTicks, read when a reload needs them.
  std::function<std::int32_t()> prevMaxTicks;
  std::function<std::int32_t()> startTimeTicks;
  // The Systems window's PrevMaxSequence (0 without one).
  std::function<std::int32_t()> prevMaxSequence = {};
};

class TrapListLogic {
 public:
  TrapListLogic(TrapListSeams seams, TrapListMode mode);

  TrapListMode mode() const { return mode_; }
  bool live() const { return mode_ == TrapListMode::Live; }
  // A null listener stops the notifications.
  void setListener(TrapRowsListener* listener) { listener_ = listener ? listener : &none_; }

  // Public members of a live window, set by its creator.
  std::int32_t LoadStatus = 0;
  std::string SystemName;
  std::string SourceIP;

  // The window's criteria (and, for a history window, its time range); set before the first
  // reset and never changed after.
  const WindowCriteria& criteria() const { return criteria_; }
  void setCriteria(const WindowCriteria& criteria) { criteria_ = criteria; }
  int LoadPhase() const { return loadPhase_; }
  void setLoaded() { loadPhase_ = kLoadPhaseLoaded; }

  const std::deque<TrapRow>& rows() const { return rows_; }
  // sbTrapsInfo's panels: three live, two history (the third is then empty).
  const std::array<std::string, 3>& panels() const { return panels_; }

  // Criteria test and row insertion; `atBottom` false inserts at the top (live only).
  void AddTrapToList(const traps::TrapInfo& trap, bool atBottom = true);
  // A live trap from the poller: ignored while the window still loads.
  void PublicAddTraps(const traps::TrapInfo& trap);
  // Live: reloads when RemovedSinceReset + rows + ForceReset reach gMaxViewTraps, then puts
  // the selection back. History: always reloads, then selects the first row.
  void Reset(std::int32_t ForceReset = 0);
  void AcknowledgeTrap(std::int32_t SequenceNumber);
  void UpdateStatusBar();
  // Live, asked by the poller before it hands on new traps: a reload that failed because
  // the database could not be reached runs again once the connection is back, and every
  // window reloads after the Systems window's own reset ran late (`systemsReset`), since the
  // feed then starts again from a new boundary. A failure here only goes to the log. True
  // when the rows were reloaded.
  bool CatchUp(bool systemsReset);

  // The user's selection, as the list reports it (0-based positions).
  void setSelected(int index, bool selected);
  void clearSelection();
  // The user's notes of the row at `index` (0-based) and the icon that shows them.
  void setNotes(int index, const std::string& notes, int icon);
  // The 1-based position of the current row and the selected-trap panel (0 for none).
  void ShowSelectedTrap(int position);
  // 1-based position of the first selected row, 0 when none.
  int selectedPosition() const;

  // Opening: a user-defined live window and a history window ask their criteria (and may
  // rename `caption`); false when the dialog was cancelled or could not read its lists (the
  // failure is shown): the window closes unloaded.
  bool AskCriteria(TrapWindowDialogs& dialogs, std::string& caption);
  void ShowTrapDetail(TrapWindowDialogs& dialogs);
  void ShowWindowParameters(TrapWindowDialogs& dialogs, std::string& caption);

  // The close request of a live window: a per-system window with rows asks whether to
  // acknowledge its system's stored traps below PrevMaxTicks; on Yes `afterAcknowledge`
  // resets the Systems window and the other live windows. Never refuses the close.
  void closeRequest(const std::function<void()>& afterAcknowledge);

 private:
  bool matchesCategoryAndSource(const traps::TrapInfo& trap) const;
  bool matchesLive(const traps::TrapInfo& trap) const;
  bool matchesHistory(const traps::TrapInfo& trap) const;
  TrapRow makeRow(const traps::TrapInfo& trap) const;
  // Reads one stored row into `trap` and resolves it; false when it is not to be shown.
  bool readStored(const db::Row& row, traps::TrapInfo& trap);
  void reloadLive();
  void reloadHistory();
  void RestoreSelection();
  void SelectFirstRow();
  void selectOnly(int index);
  int findSequence(std::int32_t sequence) const;
  // Shows a failed reload's message once; a failure while catching up only goes to the log.
  void reportError(const std::exception& error);

  TrapListSeams s_;
  TrapListMode mode_;
  TrapRowsListener none_;
  TrapRowsListener* listener_ = &none_;
  WindowCriteria criteria_;
  int loadPhase_ = kLoadPhaseLoading;
  bool reloading_ = false;
  // The last reload failed for an unreachable database; CatchUp runs it again.
  bool reloadFailed_ = false;
  bool catchingUp_ = false;
  std::int32_t SelectedSequence_ = 0;
  std::int32_t FollowingSequence_ = 0;
  std::int32_t RemovedSinceReset_ = 0;
  std::deque<TrapRow> rows_;
  std::array<std::string, 3> panels_;
};

}  // namespace cvd::console
