// The alert list (frmAlerts) free of any window: one row per alert with four action cells,
// adding and editing through the alert configuration dialog, removing, switching one action
// of one alert from its cell, and telling the receiver to reload once the list closes after
// a change.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "console/store/alert_store.h"
#include "console/store/reload_flag.h"
#include "db/odbc/database.h"
#include "ui/prompt.h"

namespace cvd::alerts {

// The kinds in the order of the list's columns 1 to 4.
inline constexpr std::array<ActionKind, 4> kCellKinds{ActionKind::Beep, ActionKind::Email,
                                                      ActionKind::Message, ActionKind::Custom};

// One action cell: its picture (a tick when on) and the stored ID. A cell is on only for an
// ID above 1: an ID of 1 or less is no action.
struct AlertCell {
  bool on = false;
  std::int32_t id = kNoAction;
  const char* text() const { return on ? "Yes" : "No"; }
  bool operator==(const AlertCell&) const = default;
};

struct AlertListRow {
  std::int32_t groupId = 0;
  std::string description;
  std::array<AlertCell, 4> cells{};
};

// Kept while the console runs: after one change every later closing raises the flag again.
struct AlertListState {
  bool bChanged = false;
};

inline constexpr const char* kAlertListHelp =
    "Proactive notification of Traps meeting a certain criteria can be configured.\r"
    "Notifications include a combination of Beep, Email, Messages or any other Custom Action.";

class AlertListLogic {
 public:
  // Runs the alert configuration dialog for a new alert (nothing) or an alert to edit; gives
  // the alert's ID, or nothing when the dialog was cancelled.
  using ConfigureAlert = std::function<std::optional<std::int32_t>(std::optional<std::int32_t>)>;
  // Runs the action dialog with one tab of that kind and the current ID; gives the stored
  // action's ID, or nothing when the dialog was cancelled.
  using ConfigureAction = std::function<std::optional<std::int32_t>(ActionKind, std::int32_t)>;

  AlertListLogic(db::Connection& db, ui::Prompt& prompt, AlertListState& state,
                 DwordWriter writeFlag, ConfigureAlert configureAlert,
                 ConfigureAction configureAction);

  // Fills the rows from the database, in the order the alerts were added.
  void load();
  const std::vector<AlertListRow>& rows() const { return rows_; }
  bool changed() const { return state_.bChanged; }

  // Adds an alert through the dialog; its row goes to the end of the list.
  void add();
  // Edits the alert of that row through the dialog and shows it again.
  void edit(std::size_t row);
  // Asks, then deletes the alert of that row; true when it was removed.
  bool remove(std::size_t row);
  // A press on the picture of a cell (column 1 to 4): a tick clears the action at once, a
  // cross asks for one through the action dialog.
  void pressPicture(std::size_t row, int column);
  // The list closes, whichever way: raises KxActionUpdate after any change.
  void close();

 private:
  std::optional<AlertListRow> readRow(std::int32_t groupId);
  void report(const db::DbError& error);

  db::Connection& db_;
  ui::Prompt& prompt_;
  AlertListState& state_;
  DwordWriter writeFlag_;
  ConfigureAlert configureAlert_;
  ConfigureAction configureAction_;
  std::vector<AlertListRow> rows_;
};

}  // namespace cvd::alerts
