// The "Alert Configuration" dialog (frmAlertCnfg) free of any window: the alert's
// description, its trap criteria in the alert variant of the trap-criteria panel, and four
// action boxes whose actions are configured in the action dialog. OK writes the alert.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "console/alerts/action_dialog_logic.h"
#include "console/common/trap_selection_logic.h"
#include "console/store/alert_store.h"
#include "console/traps/trap_caches.h"
#include "db/odbc/database.h"
#include "ui/prompt.h"

namespace cvd::alerts {

// One action check box: ticked or not, and the ID of the action chosen for it (1: none). The
// ID counts only while the box is ticked; unticking keeps it for a later tick.
struct ActionBox {
  bool ticked = false;
  std::int32_t tag = kNoAction;
  bool operator==(const ActionBox&) const = default;
};

class AlertConfigLogic {
 public:
  // Runs the action dialog with these tabs; gives the IDs stored for them, or nothing when it
  // was cancelled.
  using RunActions = std::function<std::optional<AlertActions>(const std::vector<ActionTab>&)>;

  AlertConfigLogic(db::Connection& db, ui::Prompt& prompt, traps::TrapCaches& caches,
                   RunActions runActions);

  console::TrapSelectionLogic& panel() { return panel_; }
  std::string description;
  const std::array<ActionBox, 4>& boxes() const { return boxes_; }
  const ActionBox& box(ActionKind kind) const { return boxes_[Index(kind)]; }

  // Once, when the dialog is first shown: lists the enterprises, then shows the defaults of a
  // new alert (nothing) or the stored alert (a part that cannot be read keeps its default).
  void activate(std::optional<std::int32_t> editId);
  // The user ticks (opening the action dialog for that kind) or unticks a box.
  void tick(ActionKind kind, bool ticked);
  // The Edit button: the action dialog for every ticked kind at once.
  void editActions();
  // Checks and stores the alert; false (after a message) when the dialog stays open.
  bool ok();

  bool bCancel = true;
  // The alert's Trap_Group_ID: the edited one, or the new one after OK.
  std::int32_t gEvtGrpId = 0;

 private:
  static std::size_t Index(ActionKind kind) { return static_cast<std::size_t>(kind); }
  // Shows the stored alert step by step; a step that fails is passed over.
  void loadAlert();
  void showCriteria(std::int32_t trapId);
  bool refuse(const char* text);

  db::Connection& db_;
  ui::Prompt& prompt_;
  traps::TrapCaches& caches_;
  RunActions runActions_;
  console::TrapSelectionLogic panel_;
  std::array<ActionBox, 4> boxes_{};
  bool bEdit_ = false;
};

}  // namespace cvd::alerts
