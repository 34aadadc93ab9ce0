/*
 * Fills the action dialog's panels from the action tables and turns what the user leaves in them
 * into action row IDs. `activate` loads the panel of each tab and then shows the first, `load`
 * picks the loader by kind, and the loaders write into the shared `fields`, one set per kind. `ok`
 * passes the tabs in order through `store` and collects the IDs in `results`; `bCancel` turns
 * false only once the last tab is stored. A database error while loading goes up to the caller,
 * whereas `ok` catches it and shows it.
 */
#include "console/alerts/action_dialog_logic.h"

#include <algorithm>

#include "console/settings/console_names.h"

namespace cvd::alerts {

namespace {

// Keeps the order of first appearance, so the values a, b, a give the list a, b.
void AddDistinct(std::vector<std::string>& list, std::string value) {
  if (std::ranges::find(list, value) == list.end()) list.push_back(std::move(value));
}

}  // namespace

void ShowDbError(ui::Prompt& prompt, const db::DbError& error) {
  prompt.show({console::kProgramTitle, error.what(), ui::Icon::Critical, ui::Buttons::Ok});
}

const char* ActionTabKey(ActionKind kind) {
  switch (kind) {
    case ActionKind::Beep:
      return "Beep";
    case ActionKind::Email:
      return "Email";
    case ActionKind::Message:
      return "Message";
    case ActionKind::Custom:
      return "Custom";
  }
  return "";
}

std::int32_t& ActionIdOf(AlertActions& actions, ActionKind kind) {
  switch (kind) {
    case ActionKind::Beep:
      return actions.beepId;
    case ActionKind::Email:
      return actions.emailId;
    case ActionKind::Message:
      return actions.messageId;
    case ActionKind::Custom:
      break;
  }
  // Custom shares this return so that every path yields a reference; a value outside the
  // enumeration would land here too.
  return actions.customId;
}

std::int32_t ActionIdOf(const AlertActions& actions, ActionKind kind) {
  // The cast picks the overload above, so the switch exists once; without it this function would
  // call itself for ever. The reference is only read, and the ID is copied out.
  return ActionIdOf(const_cast<AlertActions&>(actions), kind);
}

ActionDialogLogic::ActionDialogLogic(db::Connection& db, ui::Prompt& prompt,
                                     MailDefaults mailDefaults)
    : db_(db), prompt_(prompt), mailDefaults_(std::move(mailDefaults)) {}

void ActionDialogLogic::activate() {
  for (const auto& tab : tabs_) load(tab);
  // Goes through `showTab` so that `current_` is set; with no tabs it stays empty.
  if (!tabs_.empty()) showTab(0);
}

void ActionDialogLogic::showTab(std::size_t index) {
  if (index >= tabs_.size()) return;
  // Set before loading: if the load throws, this tab is already the current one.
  current_ = index;
  load(tabs_[index]);
}

void ActionDialogLogic::load(const ActionTab& tab) {
  switch (tab.kind) {
    case ActionKind::Beep:
      return loadBeep(tab.id);
    case ActionKind::Email:
      return loadEmail(tab.id);
    case ActionKind::Message:
      return loadList("Message_Detail", "Message_ID", "Destination", tab.id, fields.destinations,
                      fields.destination);
    case ActionKind::Custom:
      return loadList("Custom_Action_Detail", "Custom_Action_ID", "Custom_Action_File", tab.id,
                      fields.programs, fields.program);
  }
}

void ActionDialogLogic::loadBeep(std::int32_t id) {
  // A new beep action starts from the last stored one (the no-action row, blank, when none).
  std::optional<db::Row> row =
      id > kNoAction ? db_.queryOne(
                           "SELECT Description, Beep_Count, Duration, Delay, Frequency FROM "
                           "Beep_Detail WHERE Beep_ID = ?",
                           {id})
                     : db_.queryOne(
                           "SELECT Description, Beep_Count, Duration, Delay, Frequency FROM "
                           "Beep_Detail ORDER BY Beep_ID DESC");
  // With no such row, or an empty table for a new action, the beep fields stay as they were.
  if (!row) return;
  fields.beepDesc = row->text(0);
  fields.beepCount = row->text(1);
  fields.duration = row->text(2);
  fields.delay = row->text(3);
  fields.freq = row->text(4);
}

void ActionDialogLogic::loadEmail(std::int32_t id) {
  fields.smtpServers.clear();
  fields.emailTos.clear();
  fields.smtpServer.clear();
  fields.emailTo.clear();
  // The drop-down lists take the values of all real actions, whatever `id` is, so a server used by
  // three actions is offered once. The no-action row is left out by the WHERE clause.
  for (const auto& row : db_.query(
           "SELECT Smtp_Server, Email_To FROM Email_Detail WHERE Email_ID > ? ORDER BY Email_ID",
           {kNoAction})) {
    AddDistinct(fields.smtpServers, row.text(0));
    AddDistinct(fields.emailTos, row.text(1));
  }
  if (id > kNoAction) {
    auto row = db_.queryOne(
        "SELECT Smtp_Server, Email_To, Email_From, Subject FROM Email_Detail WHERE Email_ID = ?",
        {id});
    // The stored action is gone: the lists are filled, but the server and destination boxes stay
    // empty.
    if (!row) return;
    fields.smtpServer = row->text(0);
    fields.emailTo = row->text(1);
    fields.emailFrom = row->text(2);
    fields.subject = row->text(3);
    return;
  }
  // Only an ID of 0 or 1, a new action, gets the mail client's account. The function may be empty,
  // and calling an empty std::function throws, hence the test before the call.
  if (id < 0 || !mailDefaults_) return;
  if (auto account = mailDefaults_()) {
    fields.smtpServer = account->smtpServer;
    fields.emailTo = account->emailAddress;
    // The sender is made up from the program's title and the account's server: with the server
    // mail.example.org it is the title followed by @mail.example.org.
    fields.emailFrom = std::string(console::kProgramTitle) + "@" + account->smtpServer;
    fields.subject = console::kProgramTitle;
  }
}

// Fills one drop-down list and its box for the kinds that store a single text. With rows 1
// (blank), 2 "a" and 5 "b", the list is a, b; ID 5 shows "b", ID 1 also shows "b" as the latest
// action, and ID 9, which has no row, leaves the box empty.
void ActionDialogLogic::loadList(const char* table, const char* key, const char* column,
                                 std::int32_t id, std::vector<std::string>& list,
                                 std::string& text) {
  // Table and column names are this file's constants; the ID is a parameter.
  const std::string from = std::string(" FROM ") + table;
  auto rows = db_.query(std::string("SELECT ") + key + ", " + column + from + " ORDER BY " + key);
  // An empty table returns before the clearing below, so the list and the box keep what they had.
  if (rows.empty()) return;
  list.clear();
  text.clear();
  // Points into `rows`, which must stay alive and unchanged until the text is copied at the end.
  const db::Row* chosen = nullptr;
  for (const auto& row : rows) {
    if (row.int32(0) <= kNoAction) continue;
    list.push_back(row.text(1));
    if (row.int32(0) == id) chosen = &row;
  }
  // Needed before `rows.back()` is used: the rows are in ascending ID order, so once one real
  // action is listed, the last row is a real one and not the no-action row.
  if (list.empty()) return;
  if (id <= kNoAction) chosen = &rows.back();
  if (chosen) text = chosen->text(1);
}

// Returns false for callers that report success as a bool; `store` drops that value with the comma
// operator and returns nullopt instead.
bool ActionDialogLogic::refuse(const char* text) {
  prompt_.show({console::kProgramTitle, text, ui::Icon::Information, ui::Buttons::Ok});
  return false;
}

// Gives the ID of the action row for one panel, or nothing after a message when a check fails. The
// first failing check ends it, so the user sees one message at a time. Database errors are left to
// `ok`.
std::optional<std::int32_t> ActionDialogLogic::store(ActionKind kind) {
  switch (kind) {
    case ActionKind::Beep: {
      if (fields.beepDesc.empty())
        return refuse("Beep description should not be empty."), std::nullopt;
      // All four numbers are parsed before any is used, so one message covers them and nothing is
      // saved when one is bad.
      auto count = ParseActionNumber(fields.beepCount);
      auto duration = ParseActionNumber(fields.duration);
      auto delay = ParseActionNumber(fields.delay);
      auto freq = ParseActionNumber(fields.freq);
      if (!count || !duration || !delay || !freq)
        return refuse("Beep values should be numbers not above 2147483647."), std::nullopt;
      return SaveBeepAction(db_, {fields.beepDesc, *count, *duration, *delay, *freq});
    }
    case ActionKind::Email:
      if (fields.smtpServer.empty())
        return refuse("SMTP Server address should not be empty."), std::nullopt;
      if (fields.emailTo.empty())
        return refuse("Destination Email address should not be empty."), std::nullopt;
      if (fields.emailFrom.empty())
        return refuse("Source Email address should not be empty."), std::nullopt;
      // The subject is not checked and may be empty.
      return SaveEmailAction(db_,
                             {fields.smtpServer, fields.emailTo, fields.emailFrom, fields.subject});
    case ActionKind::Message:
      if (fields.destination.empty())
        return refuse("Message destination should not be empty."), std::nullopt;
      return SaveMessageAction(db_, fields.destination);
    case ActionKind::Custom:
      if (fields.program.empty())
        return refuse("You have not configured Custom details."), std::nullopt;
      return SaveCustomAction(db_, fields.program);
  }
  return std::nullopt;
}

bool ActionDialogLogic::ok() {
  try {
    for (const auto& tab : tabs_) {
      auto id = store(tab.kind);
      if (!id) return false;
      ActionIdOf(results, tab.kind) = *id;
    }
  } catch (const db::DbError& error) {
    ShowDbError(prompt_, error);
    return false;
  }
  bCancel = false;
  return true;
}

}  // namespace cvd::alerts
