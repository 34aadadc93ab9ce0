/*
 * Carries an alert between the database and the dialog's controls. `activate` sets up a new alert
 * or loads a stored one in separate steps, each passing over its own database error. `tick` and
 * `editActions` send action kinds to `runActions_` and keep the IDs that come back in `boxes_`.
 * `ok` gathers the panel and the ticked boxes, finds or inserts the criteria row, and then creates
 * or changes the alert. `bEdit_` and `gEvtGrpId`, both set by `activate`, decide which of the two
 * happens, so an edit needs that call first.
 */
#include "console/alerts/alert_config_logic.h"

#include "console/settings/console_names.h"
#include "console/store/row_lookup.h"

namespace cvd::alerts {

namespace {

// The generic list of the alert dialog has no "-All-": position 6 is enterpriseSpecific.
constexpr std::int32_t kEnterpriseSpecific = 6;

// One step of showing a stored alert: a database error in it is passed over, so the controls
// the step would fill keep their defaults and the next step runs.
template <typename Step>
void PassOver(Step&& step) {
  // Only database errors stop here; any other exception goes up. Controls filled before the error
  // keep their new values.
  try {
    step();
  } catch (const db::DbError&) {
  }
}

}  // namespace

AlertConfigLogic::AlertConfigLogic(db::Connection& db, ui::Prompt& prompt,
                                   traps::TrapCaches& caches, RunActions runActions)
    : db_(db),
      prompt_(prompt),
      caches_(caches),
      runActions_(std::move(runActions)),
      panel_(db, console::AlertPanelVariant()) {}

void AlertConfigLogic::activate(std::optional<std::int32_t> editId) {
  bEdit_ = editId.has_value();
  panel_.LoadEnterprises();
  if (!bEdit_) {
    panel_.chooseGenericCode(kEnterpriseSpecific);
    boxes_ = {};
    return;
  }
  gEvtGrpId = *editId;
  loadAlert();
}

void AlertConfigLogic::loadAlert() {
  // Starts true so that a failed read, which never reaches the assignment, is not taken for a
  // missing alert: the criteria are then skipped, as `trapId` is still empty, but the action boxes
  // are still read.
  bool found = true;
  std::optional<std::int32_t> trapId;
  PassOver([&] {
    auto alert = db_.queryOne(
        "SELECT Description, Trap_ID FROM Trap_Action_Group WHERE Trap_Group_ID = ?", {gEvtGrpId});
    found = alert.has_value();
    if (!alert) return;
    description = alert->text(0);
    trapId = alert->isNull(1) ? 0 : alert->int32(1);
  });
  if (!found) return;
  if (trapId) PassOver([&] { showCriteria(*trapId); });
  // Cleared before the read, so an error or a missing notification row leaves all four unticked.
  boxes_ = {};
  PassOver([&] {
    auto actions = db_.queryOne(
        "SELECT Beep_ID, Email_ID, Message_ID, Custom_ID FROM Trap_Notification_Master "
        "WHERE Trap_Group_ID = ? ORDER BY Row_Seq",
        {gEvtGrpId});
    if (!actions) return;
    // Boxes are filled by column position but looked up by `Index(kind)`, so the SELECT order must
    // match the values of ActionKind. The columns 1, 7, NULL, 3 tick the second and fourth boxes,
    // with the tags 7 and 3.
    for (std::size_t i = 0; i < boxes_.size(); ++i) {
      const std::int32_t id = actions->isNull(i) ? 0 : actions->int32(i);
      if (id > kNoAction) boxes_[i] = {true, id};
    }
  });
}

void AlertConfigLogic::showCriteria(std::int32_t trapId) {
  auto c = db_.queryOne(
      "SELECT Source_Agent, EnterpriseOid, GenericTrap, SpecificTrap, EventDescription "
      "FROM Trap_Detail WHERE Trap_Table_ID = ?",
      {trapId});
  if (!c) return;
  if (!c->text(0).empty()) panel_.typeSource(c->text(0));
  if (!c->text(4).empty()) panel_.typeVarBinds(c->text(4));
  if (!c->isNull(2)) panel_.chooseGenericCode(c->int32(2));
  const std::string oid = c->text(1);
  const std::int32_t specific = c->isNull(3) ? 0 : c->int32(3);
  if (oid.empty()) return;
  // A criterion whose enterprise or trap has no name keeps its OID and number: an edit must
  // not widen the alert to any trap.
  const std::string name = caches_.TranslateEnterprise(oid, traps::kOidToName);
  const bool named = !name.empty() && panel_.chooseEnterpriseNamed(name);
  // A trap is looked for only once its enterprise is selected. A specific number of 0 or less
  // needs no trap, so the enterprise alone is enough; a number 12 that matches no listed name
  // makes this false, and the OID and 12 are held instead.
  const bool trapShown =
      named &&
      (specific <= 0 || panel_.chooseTrapNamed(caches_.LookupSpecificTrapName(oid, specific)));
  if (!trapShown) panel_.holdUnnamed(oid, specific);
}

// Unticking needs no dialog. Ticking opens it with the ID kept from before; a cancel unticks the
// box again and leaves that ID as it was.
void AlertConfigLogic::tick(ActionKind kind, bool ticked) {
  ActionBox& box = boxes_[Index(kind)];
  box.ticked = ticked;
  if (!ticked) return;
  auto stored = runActions_({{kind, box.tag}});
  if (stored)
    box.tag = ActionIdOf(*stored, kind);
  else
    box.ticked = false;
}

void AlertConfigLogic::editActions() {
  std::vector<ActionTab> tabs;
  for (ActionKind kind :
       {ActionKind::Beep, ActionKind::Email, ActionKind::Message, ActionKind::Custom}) {
    if (box(kind).ticked) tabs.push_back({kind, box(kind).tag});
  }
  if (tabs.empty()) return;
  auto stored = runActions_(tabs);
  if (!stored) return;
  // Only the kinds that had a tab are copied back: the set holds no stored ID for the others, and
  // copying it would overwrite the IDs that unticked boxes keep.
  for (const auto& tab : tabs) boxes_[Index(tab.kind)].tag = ActionIdOf(*stored, tab.kind);
}

bool AlertConfigLogic::refuse(const char* text) {
  prompt_.show({console::kProgramTitle, text, ui::Icon::Information, ui::Buttons::Ok});
  return false;
}

bool AlertConfigLogic::ok() {
  if (description.empty()) return refuse("Alert description should not be empty.");
  const console::TrapSelection shown = panel_.value();
  TrapCriteriaRow criteria;
  criteria.sourceAgent = shown.source;
  criteria.genericTrap = shown.generic;
  // The panel gives a name but the row stores an OID; no enterprise stays an empty string and is
  // not looked up.
  criteria.enterpriseOid = shown.enterprise.empty()
                               ? std::string()
                               : caches_.TranslateEnterprise(shown.enterprise, traps::kNameToOid);
  criteria.specificTrap = shown.trapNumber;
  criteria.eventDescription = shown.varBinds;
  criteria.severity = 0;
  AlertActions actions;
  for (ActionKind kind :
       {ActionKind::Beep, ActionKind::Email, ActionKind::Message, ActionKind::Custom}) {
    // An unticked kind keeps the default of AlertActions, even when its box still holds an ID.
    if (box(kind).ticked) ActionIdOf(actions, kind) = box(kind).tag;
  }
  try {
    // Only a new alert is checked: an edit that keeps its description would find its own row.
    if (!bEdit_ && console::RowExists(db_, "Trap_Action_Group", {{"Description", description}})) {
      return refuse(
          "Alert description is not unique. An alert with the same name exists. Please modify "
          "alert description.");
    }
    // The criteria row comes first because both calls below store its ID in the alert.
    const std::int32_t trapId = FindOrInsertCriteria(db_, criteria);
    if (bEdit_)
      ChangeAlert(db_, gEvtGrpId, description, trapId, actions);
    else
      gEvtGrpId = CreateAlert(db_, description, trapId, actions);
  } catch (const db::DbError& error) {
    ShowDbError(prompt_, error);
    return false;
  }
  bCancel = false;
  return true;
}

}  // namespace cvd::alerts
