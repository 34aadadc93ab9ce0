// The "Configure Action" dialog (frmActions) free of any window: one tab per kind of action
// the caller wants, each panel loaded from the action tables, and OK turning every tab's
// fields into the ID of an action row (action_store.h). The dialog never changes a stored
// action row; rows are shared by value between alerts.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "console/store/alert_store.h"
#include "db/odbc/database.h"
#include "libs/mail/default_account.h"
#include "ui/prompt.h"

namespace cvd::alerts {

// One tab: its kind and the ID of the action the alert uses now (0 or 1: none).
struct ActionTab {
  ActionKind kind;
  std::int32_t id = kNoAction;
};

// The tab's key and caption: "Beep", "Email", "Message", "Custom".
const char* ActionTabKey(ActionKind kind);
// The ID of one kind in a set of four.
std::int32_t& ActionIdOf(AlertActions& actions, ActionKind kind);
std::int32_t ActionIdOf(const AlertActions& actions, ActionKind kind);

// Shows a failed read or write of the alert tables: the console's message box with the
// critical-stop icon and the program's title.
void ShowDbError(ui::Prompt& prompt, const db::DbError& error);

// The default mail account of the mail client, or nothing when there is none (or the library
// that knows it is missing).
using MailDefaults = std::function<std::optional<mail::MailAccount>()>;

// What the four panels show. The lists are the drop-down lists of the editable boxes.
struct ActionFields {
  std::string beepDesc, beepCount, duration, delay, freq;
  std::vector<std::string> smtpServers, emailTos;
  std::string smtpServer, emailTo, emailFrom, subject;
  std::vector<std::string> destinations;
  std::string destination;
  std::vector<std::string> programs;
  std::string program;
};

class ActionDialogLogic {
 public:
  ActionDialogLogic(db::Connection& db, ui::Prompt& prompt, MailDefaults mailDefaults);

  void ClearTabs() { tabs_.clear(); }
  void addTab(ActionKind kind, std::int32_t id) { tabs_.push_back({kind, id}); }
  const std::vector<ActionTab>& tabs() const { return tabs_; }

  // Once, when the dialog is shown: every tab's panel is loaded, then the first tab shown.
  void activate();
  // Shows a tab's panel, loaded again from the database (what was typed there is replaced).
  void showTab(std::size_t index);
  std::optional<std::size_t> currentTab() const { return current_; }

  ActionFields fields;

  // Checks and stores the tabs in order; false (with a message, the dialog staying open) at
  // the first tab whose check fails. Rows stored for earlier tabs stay, their IDs set.
  bool ok();

  bool bCancel = true;
  // The IDs stored by OK, for the kinds that had a tab.
  AlertActions results;

 private:
  void load(const ActionTab& tab);
  void loadBeep(std::int32_t id);
  void loadEmail(std::int32_t id);
  void loadList(const char* table, const char* key, const char* column, std::int32_t id,
                std::vector<std::string>& list, std::string& text);
  bool refuse(const char* text);
  std::optional<std::int32_t> store(ActionKind kind);

  db::Connection& db_;
  ui::Prompt& prompt_;
  MailDefaults mailDefaults_;
  std::vector<ActionTab> tabs_;
  std::optional<std::size_t> current_;
};

}  // namespace cvd::alerts
