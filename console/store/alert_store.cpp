/*
 * Writes the alert rows, the notification rows that hold their action IDs, and the criteria rows
 * they refer to. A caller first obtains the criteria ID and the action IDs, then passes them to
 * CreateAlert or ChangeAlert. Setting and clearing a single action share one path that updates the
 * notification row or adds it. The alert's ID, stored as Trap_Group_ID, joins the alert row to its
 * notification row.
 */
#include "console/store/alert_store.h"

#include <stdexcept>
#include <string>

#include "console/store/row_lookup.h"

namespace cvd::alerts {

namespace {

// The result becomes part of the SQL text, since a column name cannot be bound to a ? marker.
std::string_view ActionColumn(ActionKind kind) {
  switch (kind) {
    case ActionKind::Beep:
      return "Beep_ID";
    case ActionKind::Email:
      return "Email_ID";
    case ActionKind::Message:
      return "Message_ID";
    case ActionKind::Custom:
      return "Custom_ID";
  }
  // Reached only by a value outside the enumerators, such as one cast from an integer.
  throw std::invalid_argument("unknown action kind");
}

// An ID of 1 or less names no action; it is stored as the no-action row.
std::int32_t Stored(std::int32_t id) { return id > kNoAction ? id : kNoAction; }

void InsertNotification(db::Connection& db, std::int32_t alertId, const AlertActions& actions) {
  db.execute(
      "INSERT INTO Trap_Notification_Master (Trap_Group_ID, Beep_ID, Email_ID, Message_ID, "
      "Custom_ID) VALUES (?, ?, ?, ?, ?)",
      {alertId, Stored(actions.beepId), Stored(actions.emailId), Stored(actions.messageId),
       Stored(actions.customId)});
}

// Writes one action column of the alert's notification rows, adding a row that names only
// that column when the alert has none.
void WriteAction(db::Connection& db, std::int32_t alertId, ActionKind kind, std::int32_t id) {
  const std::string column(ActionColumn(kind));
  console::InUnitOfWork(db, [&] {
    // The affected-row count tells whether a notification row exists; when it is 0, the insert
    // follows in the same unit of work.
    if (db.execute("UPDATE Trap_Notification_Master SET " + column + " = ? WHERE Trap_Group_ID = ?",
                   {id, alertId}) > 0) {
      return;
    }
    db.execute("INSERT INTO Trap_Notification_Master (Trap_Group_ID, " + column + ") VALUES (?, ?)",
               {alertId, id});
  });
}

}  // namespace

// All seven columns form the key, so criteria that differ in severity alone get separate rows.
std::int32_t FindOrInsertCriteria(db::Connection& db, const TrapCriteriaRow& c) {
  return console::FindOrInsertRowKey(db, "Trap_Detail", "Trap_Table_ID",
                                     {{"Source_Agent", c.sourceAgent},
                                      {"Community", c.community},
                                      {"EnterpriseOid", c.enterpriseOid},
                                      {"GenericTrap", c.genericTrap},
                                      {"SpecificTrap", c.specificTrap},
                                      {"Severity", c.severity},
                                      {"EventDescription", c.eventDescription}});
}

std::int32_t CreateAlert(db::Connection& db, std::string_view description, std::int32_t trapId,
                         const AlertActions& actions) {
  return console::InUnitOfWork(db, [&] {
    // The alert row comes first because the notification row needs the ID this insert yields.
    std::int32_t alertId =
        console::InsertRowKey(db, "Trap_Action_Group", "Trap_Group_ID",
                              {{"Description", description}, {"Trap_ID", trapId}});
    if (actions.any()) InsertNotification(db, alertId, actions);
    return alertId;
  });
}

void ChangeAlert(db::Connection& db, std::int32_t alertId, std::string_view description,
                 std::int32_t trapId, const AlertActions& actions) {
  console::InUnitOfWork(db, [&] {
    db.execute("UPDATE Trap_Action_Group SET Description = ?, Trap_ID = ? WHERE Trap_Group_ID = ?",
               {description, trapId, alertId});
    std::int64_t changed = db.execute(
        "UPDATE Trap_Notification_Master SET Beep_ID = ?, Email_ID = ?, Message_ID = ?, "
        "Custom_ID = ? WHERE Trap_Group_ID = ?",
        {Stored(actions.beepId), Stored(actions.emailId), Stored(actions.messageId),
         Stored(actions.customId), alertId});
    // Unlike CreateAlert, this adds a row even when all four actions are none, with 1 in each
    // action column.
    if (changed == 0) InsertNotification(db, alertId, actions);
  });
}

void SetAlertAction(db::Connection& db, std::int32_t alertId, ActionKind kind,
                    std::int32_t actionId) {
  // Clearing has its own function, so an ID of 1 or less is refused here rather than stored as
  // none.
  if (actionId <= kNoAction) {
    throw std::invalid_argument("action ID " + std::to_string(actionId) + " names no action row");
  }
  WriteAction(db, alertId, kind, actionId);
}

void ClearAlertAction(db::Connection& db, std::int32_t alertId, ActionKind kind) {
  WriteAction(db, alertId, kind, kNoAction);
}

void DeleteAlert(db::Connection& db, std::int32_t alertId) {
  console::InUnitOfWork(db, [&] {
    db.execute("DELETE FROM Trap_Notification_Master WHERE Trap_Group_ID = ?", {alertId});
    db.execute("DELETE FROM Trap_Action_Group WHERE Trap_Group_ID = ?", {alertId});
  });
}

}  // namespace cvd::alerts
