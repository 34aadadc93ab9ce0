// The alert rules of the trap console: their trap criteria (Trap_Detail), the alert rows
// (Trap_Action_Group) and their actions (Trap_Notification_Master). The receiver reads these
// tables again once the reload flag is raised (reload_flag.h).
//
// Each function works on the connection it is given. Operations of several statements run in
// one transaction of their own, or inside the caller's when one is open.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "console/store/action_store.h"
#include "db/odbc/database.h"

namespace cvd::alerts {

// The criteria columns of one Trap_Detail row. Empty texts, generic -1, specific 0 and
// severity 0 stand for any value; an empty text is stored as '' (never NULL) so that the
// look-up below finds it again.
struct TrapCriteriaRow {
  std::string sourceAgent{};
  std::string community{};
  std::string enterpriseOid{};  // dotted, without a trailing ".0"
  std::int32_t genericTrap = -1;
  std::int32_t specificTrap = 0;
  std::int32_t severity = 0;  // alerts always store 0
  std::string eventDescription{};
};

// The Trap_Table_ID of the Trap_Detail row whose seven criteria columns equal `criteria`,
// adding the row when there is none. One row may serve several alerts and filters.
std::int32_t FindOrInsertCriteria(db::Connection& db, const TrapCriteriaRow& criteria);

enum class ActionKind { Beep, Email, Message, Custom };

// The action IDs of one alert; kNoAction (or anything up to 1) means none of that kind.
struct AlertActions {
  std::int32_t beepId = kNoAction;
  std::int32_t emailId = kNoAction;
  std::int32_t messageId = kNoAction;
  std::int32_t customId = kNoAction;

  bool any() const {
    return beepId > kNoAction || emailId > kNoAction || messageId > kNoAction ||
           customId > kNoAction;
  }
};

// Adds the alert and returns its Trap_Group_ID. The notification row is written only when the
// alert has at least one action; each kind without one is stored as 1.
std::int32_t CreateAlert(db::Connection& db, std::string_view description, std::int32_t trapId,
                         const AlertActions& actions);

// Changes the description, the criteria row and all four actions of an alert; adds its
// notification row when it has none.
void ChangeAlert(db::Connection& db, std::int32_t alertId, std::string_view description,
                 std::int32_t trapId, const AlertActions& actions);

// Sets one action of an alert to an action row (an ID above 1; anything else is an
// invalid_argument). An alert without a notification row gets one naming only this action; the
// other three take the column default, which is no action.
void SetAlertAction(db::Connection& db, std::int32_t alertId, ActionKind kind,
                    std::int32_t actionId);
// Sets one action of an alert to none (1).
void ClearAlertAction(db::Connection& db, std::int32_t alertId, ActionKind kind);

// Deletes the alert's notification rows and then its alert row. Its criteria row and action
// rows stay: other alerts and filters may share them.
void DeleteAlert(db::Connection& db, std::int32_t alertId);

}  // namespace cvd::alerts
