/*
 * Fills and maintains the rows of a trap window, from stored traps read by Reset and from live
 * ones passed to PublicAddTraps. Both routes end in AddTrapToList, which tests the window's
 * criteria, makes room in a full live window and tells the listener. The criteria must be in place
 * before the first Reset, and PublicAddTraps takes nothing until setLoaded has been called.
 * ShowSelectedTrap remembers the selection by sequence number, because positions shift as rows
 * come and go; RestoreSelection finds the row again from those numbers.
 */
#include "console/views/trap_list_logic.h"

#include <algorithm>
#include <exception>

#include "console/common/database_failure.h"
#include "console/common/trap_acknowledgement.h"
#include "console/settings/console_names.h"
#include "console/traps/trap_text.h"
#include "console/views/stored_traps.h"
#include "db/odbc/statement.h"

namespace cvd::console {

namespace {

// The SNMPv1 generic-trap code that says the enterprise and specific number identify the trap.
constexpr std::int32_t kEnterpriseSpecific = 6;

// Both reloads read the same columns, in this order.
constexpr const char* kStoredColumns =
    "Source, EnterpriseOid, SpecificTrap, EventDescription, Event_ExtDescr, SequenceNumber, "
    "EventNotes, EventTime, GenericTrap";
// Pages of a live reload are never smaller, so that skipped rows cost few queries.
constexpr std::int64_t kSmallestReloadPage = 256;

std::string Panel(const char* label, std::int64_t value) {
  return label + std::to_string(value) + " ";
}

}  // namespace

std::string PerSystemCaption(const std::string& systemName) {
  return "Traps On '" + systemName + "' ";
}

// Placeholder texts until the first status update. The live form has the row limit in panel 0, so
// its selected-trap and total panels sit one index higher than those of the history form.
TrapListLogic::TrapListLogic(TrapListSeams seams, TrapListMode mode)
    : s_(std::move(seams)), mode_(mode) {
  if (live())
    panels_ = {"Maximum Traps Shown: ... ", "Selected Trap: ... ",
               "Total Traps For This Window: ... "};
  else
    panels_ = {"Selected Trap: ... ", "Total Traps In Window: ... ", ""};
}

// An empty criterion matches every trap; both forms of the window share this test.
bool TrapListLogic::matchesCategoryAndSource(const traps::TrapInfo& trap) const {
  const WindowCriteria& c = criteria_;
  if (!c.CategoryMatch.empty() && !s_.caches.TrapInCategory(trap, c.CategoryMatch)) return false;
  // The whole name or the whole address, in any case; no wildcards.
  return c.SourceStringMatch.empty() ||
         traps::EqualsIgnoringCase(c.SourceStringMatch, trap.SourceName) ||
         traps::EqualsIgnoringCase(c.SourceStringMatch, trap.SourceIP);
}

// A per-system window compares addresses only, and any other kind except a user-defined one takes
// every trap. In the criteria, -1 stands for any generic type or severity.
bool TrapListLogic::matchesLive(const traps::TrapInfo& trap) const {
  if (LoadStatus == kPerSystemWindow) return trap.SourceIP == SourceIP;
  if (LoadStatus != kUserDefinedWindow) return true;
  const WindowCriteria& c = criteria_;
  if (!matchesCategoryAndSource(trap)) return false;
  // With GenericMatch 6 a set enterprise name must match exactly; with 3 or -1 it is not looked
  // at.
  if (c.GenericMatch != -1) {
    if (c.GenericMatch != trap.Generic) return false;
    // The enterprise and trap name only narrow an enterprise-specific criterion.
    if (c.GenericMatch == kEnterpriseSpecific) {
      if (!c.EnterpriseNameMatch.empty() && c.EnterpriseNameMatch != trap.EnterpriseName)
        return false;
      if (!c.SpecificTrapNameMatch.empty() && c.SpecificTrapNameMatch != trap.SpecificTrapName)
        return false;
    }
  }
  if (c.SeverityMatch != -1 && c.SeverityMatch != trap.TrapSeverity) return false;
  if (!c.VariablesContentMatch.empty() &&
      !traps::ContainsIgnoringCase(trap.VarBinds, c.VariablesContentMatch))
    return false;
  return true;
}

// Unlike matchesLive, the enterprise and trap names count whatever the generic type, so
// GenericMatch -1 with an enterprise name still narrows the list. The time range is not tested
// here: the query of reloadHistory applies it.
bool TrapListLogic::matchesHistory(const traps::TrapInfo& trap) const {
  const WindowCriteria& c = criteria_;
  if (!matchesCategoryAndSource(trap)) return false;
  if (c.GenericMatch != -1 && c.GenericMatch != trap.Generic) return false;
  if (c.SeverityMatch != -1 && c.SeverityMatch != trap.TrapSeverity) return false;
  if (!c.EnterpriseNameMatch.empty() && c.EnterpriseNameMatch != trap.EnterpriseName) return false;
  if (!c.SpecificTrapNameMatch.empty() && c.SpecificTrapNameMatch != trap.SpecificTrapName)
    return false;
  if (!c.VariablesContentMatch.empty() &&
      !traps::ContainsIgnoringCase(trap.VarBinds, c.VariablesContentMatch))
    return false;
  return true;
}

TrapRow TrapListLogic::makeRow(const traps::TrapInfo& trap) const {
  TrapRow row{traps::LocalDateTimeText(trap.TrapTime, s_.context.gTimeZoneBias),
              trap.SourceName,
              trap.SpecificTrapName,
              trap.VarBinds,
              trap.SequenceNumber,
              trap.TrapTime,
              trap.SourceIP,
              trap.Generic,
              trap.TrapDescription,
              trap.TrapNotes,
              trap.TrapSeverity + 1,
              false};
  // A live row of a standard trap shows the generic name first and the specific name in brackets;
  // a history row keeps the specific name alone.
  if (live() && trap.Generic != kEnterpriseSpecific)
    row.TrapName =
        std::string(traps::GenericTrapName(trap.Generic)) + " (" + trap.SpecificTrapName + ")";
  if (live() && !trap.TrapNotes.empty()) row.icon += kAnnotatedIcon;
  return row;
}

// During a reload the single-row notifications are held back, because Reset already brackets the
// whole change with aboutToReset and wasReset.
void TrapListLogic::AddTrapToList(const traps::TrapInfo& trap, bool atBottom) {
  if (!(live() ? matchesLive(trap) : matchesHistory(trap))) return;
  if (!live()) atBottom = true;
  bool notify = !reloading_;
  // The oldest row is at the top, so that is the one to go. With a limit of 500 and 500 rows, row
  // 0 is removed and the new trap goes in at index 499.
  if (live() && !rows_.empty() &&
      static_cast<std::int64_t>(rows_.size()) >= s_.context.gMaxViewTraps) {
    if (notify) listener_->aboutToRemove(0);
    rows_.pop_front();
    if (notify) listener_->removed();
  }
  // Taken after the removal above, since the listener needs the index that is valid at the moment
  // of insertion.
  int index = atBottom ? static_cast<int>(rows_.size()) : 0;
  if (notify) listener_->aboutToInsert(index);
  if (atBottom)
    rows_.push_back(makeRow(trap));
  else
    rows_.push_front(makeRow(trap));
  if (notify) listener_->inserted();
}

void TrapListLogic::PublicAddTraps(const traps::TrapInfo& trap) {
  if (!live() || loadPhase_ == kLoadPhaseLoading) return;
  AddTrapToList(trap, true);
}

// The column numbers follow the order of kStoredColumns, so the two must change together. A row
// whose source is not a known system is refused.
bool TrapListLogic::readStored(const db::Row& row, traps::TrapInfo& trap) {
  // Callers reuse one TrapInfo for the whole walk, so nothing of the previous row may remain.
  trap = {};
  trap.SourceIP = row.text(0);
  if (!s_.caches.IsKnownSystem(trap.SourceIP, trap.SourceName)) return false;
  trap.EnterpriseOid = traps::StripOidSuffix(row.text(1));
  trap.SpecificTrapID = row.int32(2);
  trap.VarBinds = row.text(3) + row.text(4);
  trap.SequenceNumber = row.int32(5);
  trap.TrapNotes = row.text(6);
  trap.TrapTime = row.int32(7);
  trap.Generic = row.int32(8);
  // Comes last, so that the caches resolve the trap with all its stored fields in place.
  s_.caches.ResolveTrap(trap);
  return true;
}

void TrapListLogic::reloadLive() {
  std::int32_t prevMaxTicks = s_.prevMaxTicks();
  std::string where = "EventAck = 0";
  std::vector<db::Param> params;
  // The parameters must be added in the order of the question marks in the condition.
  if (s_.context.gViewOption == kViewOptionNewTrapsOnly) {
    where += " AND EventTime > ?";
    params.emplace_back(s_.startTimeTicks());
  }
  const std::int64_t limit = s_.context.gMaxViewTraps;
  // Newest first, each row put on top: the list ends oldest at the top, and the walk stops
  // as soon as the window is full. The rows the console has read: those below the live-feed
  // boundary, and of its own second those the feed delivered, up to PrevMaxSequence (the
  // acknowledgements take the same rows).
  const std::int32_t throughSequence = s_.prevMaxSequence ? s_.prevMaxSequence() : 0;
  // The key's sequence is one past the last row wanted: with PrevMaxSequence 40 the key holds 41,
  // and trap 40 of the boundary second is still read.
  StoredTrapQuery query{
      kStoredColumns,
      where,
      std::move(params),
      true,
      TrapKey{prevMaxTicks, throughSequence + 1},
      [&] {
        // With a limit of 1000 and 100 rows the next page asks for 900; with 900 rows, 100 are
        // missing and the page is 256.
        return static_cast<std::size_t>(std::max<std::int64_t>(
            limit - static_cast<std::int64_t>(rows_.size()), kSmallestReloadPage));
      }};
  traps::TrapInfo trap;
  WalkStoredTraps(s_.db, query, [&](const db::Row& row) {
    // Returning true goes on to the next row. Unknown systems, filtered traps and traps that fail
    // the criteria add no row and so do not use up the limit.
    if (!readStored(row, trap)) return true;
    if (!trap.TrapIsFiltered) AddTrapToList(trap, false);
    return static_cast<std::int64_t>(rows_.size()) < limit;
  });
}

// No row limit applies here: the size of the list depends on the time range and the criteria
// alone.
void TrapListLogic::reloadHistory() {
  db::Statement stored(s_.db, std::string("SELECT ") + kStoredColumns +
                                  " FROM EventTrap WHERE EventTime >= ? AND EventTime <= ? "
                                  "ORDER BY EventTime ASC, SequenceNumber ASC");
  stored.execute({criteria_.lStartTicks, criteria_.lEndTicks});
  traps::TrapInfo trap;
  while (auto row = stored.fetch())
    if (readStored(*row, trap) && !trap.TrapIsFiltered) AddTrapToList(trap, true);
}

void TrapListLogic::Reset(std::int32_t ForceReset) {
  // A live window that was not full has no older stored traps waiting, so removals need no reload.
  // With a limit of 500, 480 rows and 20 removed reach it and reload; 300 rows and 20 removed only
  // restore the selection. The sum is taken in 64 bits, so a large ForceReset cannot overflow it.
  bool reload =
      !live() || RemovedSinceReset_ + static_cast<std::int64_t>(rows_.size()) + ForceReset >=
                     s_.context.gMaxViewTraps;
  if (reload) {
    listener_->aboutToReset();
    rows_.clear();
    reloading_ = true;
    reloadFailed_ = false;
    try {
      if (live())
        reloadLive();
      else
        reloadHistory();
    } catch (const std::exception& error) {
      // The rows read so far stay; the window stays usable.
      reloadFailed_ = live() && IsDatabaseUnreachable(error);
      reportError(error);
    }
    // Reached after a failure too, so that later traps are notified one by one again and each
    // aboutToReset gets its wasReset.
    reloading_ = false;
    listener_->wasReset();
  }
  if (live()) {
    // Must run before the counter is cleared, because RestoreSelection reads it.
    RestoreSelection();
    RemovedSinceReset_ = 0;
  } else {
    SelectFirstRow();
  }
  UpdateStatusBar();
}

void TrapListLogic::reportError(const std::exception& error) {
  s_.log.write(error.what());
  if (catchingUp_) return;
  s_.prompt.show({kProgramTitle, FailureText(error), ui::Icon::Critical, ui::Buttons::Ok});
}

bool TrapListLogic::CatchUp(bool systemsReset) {
  if (!live() || loadPhase_ == kLoadPhaseLoading || !(reloadFailed_ || systemsReset)) return false;
  // On failure reloadFailed_ stays as it was, so a reload that is still owed is tried again at the
  // next call.
  if (!s_.db.reconnect()) return false;
  catchingUp_ = true;
  // Passing the limit itself as ForceReset makes the sum in Reset reach it whatever the number of
  // rows. Reset handles a failed reload itself, so catchingUp_ is cleared afterwards in that case
  // too.
  Reset(s_.context.gMaxViewTraps);
  catchingUp_ = false;
  return true;
}

int TrapListLogic::findSequence(std::int32_t sequence) const {
  for (std::size_t i = 0; i < rows_.size(); ++i)
    if (rows_[i].SequenceNumber == sequence) return static_cast<int>(i);
  return -1;
}

void TrapListLogic::setSelected(int index, bool selected) {
  if (index >= 0 && index < static_cast<int>(rows_.size())) rows_[index].selected = selected;
}

void TrapListLogic::clearSelection() {
  for (TrapRow& row : rows_) row.selected = false;
}

void TrapListLogic::setNotes(int index, const std::string& notes, int icon) {
  if (index < 0 || index >= static_cast<int>(rows_.size())) return;
  rows_[index].TrapNotes = notes;
  rows_[index].icon = icon;
  listener_->rowChanged(index);
}

int TrapListLogic::selectedPosition() const {
  for (std::size_t i = 0; i < rows_.size(); ++i)
    if (rows_[i].selected) return static_cast<int>(i) + 1;
  return 0;
}

void TrapListLogic::ShowSelectedTrap(int position) {
  panels_[live() ? 1 : 0] = Panel("Selected Trap: ", position);
  if (!live()) return;
  int count = static_cast<int>(rows_.size());
  // Position counts from 1 and the rows from 0; 0 is stored when no row is selected.
  SelectedSequence_ = position > 0 && position <= count ? rows_[position - 1].SequenceNumber : 0;
  FollowingSequence_ = 0;
  // Index `position` is already the row after the selected one. With rows 3 and 4 selected and
  // position 3, the scan starts at row 4, passes it and remembers row 5.
  for (int i = std::max(position, 0); i < count; ++i) {
    if (!rows_[i].selected) {
      FollowingSequence_ = rows_[i].SequenceNumber;
      break;
    }
  }
}

// The index must be valid: both callers check for an empty list first. The flags are set before
// the listener is told, so it finds the new selection in the rows.
void TrapListLogic::selectOnly(int index) {
  clearSelection();
  rows_[index].selected = true;
  listener_->selectionSet(index);
  ShowSelectedTrap(index + 1);
}

// Tries the remembered row, then the unselected row that followed it. If nothing followed, the
// selection was at the end: after removals the new last row is taken, otherwise the first.
void TrapListLogic::RestoreSelection() {
  int target = SelectedSequence_ > 0 ? findSequence(SelectedSequence_) : -1;
  if (target < 0 && !rows_.empty()) {
    if (FollowingSequence_ < 1) {
      target = RemovedSinceReset_ != 0 ? static_cast<int>(rows_.size()) - 1 : 0;
    } else {
      target = findSequence(FollowingSequence_);
      if (target < 0) target = 0;
    }
  }
  if (target < 0 || rows_.empty()) {
    ShowSelectedTrap(0);
    return;
  }
  selectOnly(target);
}

void TrapListLogic::SelectFirstRow() {
  if (rows_.empty()) {
    ShowSelectedTrap(0);
    return;
  }
  selectOnly(0);
}

// Calls ShowSelectedTrap, which also replaces the remembered sequence numbers with those of the
// present selection.
void TrapListLogic::UpdateStatusBar() {
  std::int64_t count = static_cast<std::int64_t>(rows_.size());
  if (live()) panels_[0] = Panel("Maximum Traps Shown: ", s_.context.gMaxViewTraps);
  // With rows but none selected the panel shows 0.
  if (!rows_.empty()) ShowSelectedTrap(selectedPosition());
  panels_[live() ? 2 : 1] = Panel("Total Traps In Window: ", count);
}

// Takes the row out of the window only; the database is not touched here. The remembered sequence
// numbers are left alone for the Reset that follows, and an UpdateStatusBar in between would
// overwrite them.
void TrapListLogic::AcknowledgeTrap(std::int32_t SequenceNumber) {
  if (!live()) return;
  int index = findSequence(SequenceNumber);
  if (index < 0) return;
  listener_->aboutToRemove(index);
  rows_.erase(rows_.begin() + index);
  listener_->removed();
  ++RemovedSinceReset_;
}

bool TrapListLogic::AskCriteria(TrapWindowDialogs& dialogs, std::string& caption) {
  WindowCriteria shown;
  shown.LoadStatus = kLoadStatusNew;
  std::string windowName = caption;
  WindowCriteria chosen;
  try {
    chosen = dialogs.askCriteria(!live(), shown, windowName);
  } catch (const std::exception& error) {
    // The dialog reads its lists from the database: a window that cannot ask its criteria
    // says why and closes unloaded, as when the dialog is cancelled.
    reportError(error);
    return false;
  }
  if (chosen.bCancel) return false;
  // An emptied name keeps the old caption.
  if (!windowName.empty()) caption = windowName;
  criteria_ = chosen;
  return true;
}

void TrapListLogic::ShowTrapDetail(TrapWindowDialogs& dialogs) {
  int position = selectedPosition();
  if (position == 0) {
    s_.prompt.show({kProgramTitle, kNoTrapsText, ui::Icon::Information, ui::Buttons::Ok});
    return;
  }
  dialogs.showTrapDetail(position);
}

// The criteria are shown read-only and the answer's criteria are dropped; only the caption can
// change.
void TrapListLogic::ShowWindowParameters(TrapWindowDialogs& dialogs, std::string& caption) {
  WindowCriteria shown = criteria_;
  shown.LoadStatus = kLoadStatusReadOnly;
  std::string windowName = caption;
  WindowCriteria answer = dialogs.askCriteria(!live(), shown, windowName);
  if (!answer.bCancel && !windowName.empty()) caption = windowName;
}

void TrapListLogic::closeRequest(const std::function<void()>& afterAcknowledge) {
  // No question is asked while the whole program is closing, or when the window has no rows.
  bool ask =
      live() && LoadStatus == kPerSystemWindow && !s_.context.gMainUnloading && !rows_.empty();
  if (ask && s_.prompt.show({kProgramTitle, AcknowledgeSystemQuestion(SystemName),
                             ui::Icon::Question, ui::Buttons::YesNo}) == ui::Answer::Yes) {
    s_.busy.showBusy(kAcknowledgingText);
    try {
      // Uses the same boundary as reloadLive, so stored traps beyond it stay unacknowledged.
      AcknowledgeSystem(s_.db, SourceIP, s_.prevMaxTicks(),
                        s_.prevMaxSequence ? s_.prevMaxSequence() : 0);
      if (afterAcknowledge) afterAcknowledge();
    } catch (const std::exception& error) {
      // The busy sign is taken down before the message box appears. A failure in afterAcknowledge
      // ends here as well, and the close goes on.
      s_.busy.showFree();
      reportError(error);
    }
  }
  if (live()) s_.busy.showBusy(kClosingWindowText);
}

}  // namespace cvd::console
