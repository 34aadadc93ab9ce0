/*
 * Keeps `rows_` as the list's copy of the stored alerts and follows the tables with it. `add` and
 * `edit` leave the writing to the alert dialog and read the row back, while `remove` and
 * `pressPicture` write to the database first and change the copy only when that succeeded. A
 * stored change sets `bChanged` in the shared state, and `close` raises the update flag when it is
 * set. Database errors caught on the way are shown to the user and go no further.
 */
#include "console/alerts/alert_list_logic.h"

#include "console/alerts/action_dialog_logic.h"
#include "console/settings/console_names.h"

namespace cvd::alerts {

namespace {

// NULL counts as 0. An ID of 7 gives a cell that is on, while 0 and 1 give one that is off but
// keeps its ID.
AlertCell CellOf(const db::Row& row, std::size_t column) {
  const std::int32_t id = row.isNull(column) ? 0 : row.int32(column);
  return {id > kNoAction, id};
}

}  // namespace

AlertListLogic::AlertListLogic(db::Connection& db, ui::Prompt& prompt, AlertListState& state,
                               DwordWriter writeFlag, ConfigureAlert configureAlert,
                               ConfigureAction configureAction)
    : db_(db),
      prompt_(prompt),
      state_(state),
      writeFlag_(std::move(writeFlag)),
      configureAlert_(std::move(configureAlert)),
      configureAction_(std::move(configureAction)) {}

// Gives nothing when the alert does not exist. An alert without a notification row is still
// listed, with its cells at their defaults.
std::optional<AlertListRow> AlertListLogic::readRow(std::int32_t groupId) {
  auto alert = db_.queryOne(
      "SELECT Trap_Group_ID, Description FROM Trap_Action_Group WHERE Trap_Group_ID = ?",
      {groupId});
  if (!alert) return std::nullopt;
  AlertListRow row{alert->int32(0), alert->isNull(1) ? std::string() : alert->text(1), {}};
  // The first notification row counts when there are several.
  if (auto actions = db_.queryOne(
          "SELECT Beep_ID, Email_ID, Message_ID, Custom_ID FROM Trap_Notification_Master "
          "WHERE Trap_Group_ID = ? ORDER BY Row_Seq",
          {groupId})) {
    for (std::size_t i = 0; i < row.cells.size(); ++i) row.cells[i] = CellOf(*actions, i);
  }
  return row;
}

void AlertListLogic::report(const db::DbError& error) { ShowDbError(prompt_, error); }

void AlertListLogic::load() {
  rows_.clear();
  try {
    for (const auto& alert :
         db_.query("SELECT Trap_Group_ID FROM Trap_Action_Group ORDER BY Trap_Group_ID")) {
      // An alert deleted since the outer query is skipped. An error ends the loop, and the rows
      // read before it stay listed.
      if (auto row = readRow(alert.int32(0))) rows_.push_back(std::move(*row));
    }
  } catch (const db::DbError& error) {
    report(error);
  }
}

void AlertListLogic::add() {
  auto id = configureAlert_(std::nullopt);
  if (!id) return;
  // Set before the row is read back: the alert is already stored, so the receiver must be told
  // even if that read fails.
  state_.bChanged = true;
  try {
    if (auto row = readRow(*id)) rows_.push_back(std::move(*row));
  } catch (const db::DbError& error) {
    report(error);
  }
}

void AlertListLogic::edit(std::size_t row) {
  if (row >= rows_.size()) return;
  auto id = configureAlert_(rows_[row].groupId);
  if (!id) return;
  state_.bChanged = true;
  try {
    // If the alert is no longer there, the old row stays in the list.
    if (auto fresh = readRow(*id)) rows_[row] = std::move(*fresh);
  } catch (const db::DbError& error) {
    report(error);
  }
}

bool AlertListLogic::remove(std::size_t row) {
  if (row >= rows_.size()) return false;
  if (prompt_.show({console::kProgramTitle, "Are you sure you want to remove the selected Alert.",
                    ui::Icon::Question, ui::Buttons::YesNo}) != ui::Answer::Yes) {
    return false;
  }
  try {
    DeleteAlert(db_, rows_[row].groupId);
  } catch (const db::DbError& error) {
    report(error);
    return false;
  }
  // Reached only after the delete succeeded, so a failed one leaves the alert listed.
  rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(row));
  state_.bChanged = true;
  return true;
}

// Pressing a picture that is on clears the action; pressing one that is off opens the action
// dialog for it. Columns 1 to 4 are the pictures, so column 3 is cell 2.
void AlertListLogic::pressPicture(std::size_t row, int column) {
  if (row >= rows_.size() || column < 1 || column > 4) return;
  const ActionKind kind = kCellKinds[static_cast<std::size_t>(column - 1)];
  // A reference into `rows_`, held while the action dialog runs: `configureAction_` must not add
  // or remove rows.
  AlertCell& cell = rows_[row].cells[static_cast<std::size_t>(column - 1)];
  const std::int32_t groupId = rows_[row].groupId;
  try {
    if (cell.on) {
      ClearAlertAction(db_, groupId, kind);
      cell = {false, kNoAction};
      state_.bChanged = true;
      return;
    }
    auto id = configureAction_(kind, cell.id);
    // Cancelled, or no real action came back: nothing is written and `bChanged` is left alone. The
    // cell's ID goes back to none, so the next press starts afresh.
    if (!id || *id <= kNoAction) {
      cell.id = kNoAction;
      return;
    }
    SetAlertAction(db_, groupId, kind, *id);
    cell = {true, *id};
    state_.bChanged = true;
  } catch (const db::DbError& error) {
    report(error);
  }
}

// `bChanged` is not reset here, so a second call raises the flag again.
void AlertListLogic::close() {
  // A failed write is not reported: the receiver then reloads at its next start.
  if (state_.bChanged) RaiseActionUpdate(writeFlag_);
}

}  // namespace cvd::alerts
