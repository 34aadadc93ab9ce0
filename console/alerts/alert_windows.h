// The alert windows as the console's main window opens them: the alert list, and through it
// the alert configuration and action dialogs.
#pragma once

#include <QWidget>
#include <memory>

#include "console/alerts/action_dialog_logic.h"
#include "console/alerts/alert_list_logic.h"
#include "console/alerts/frm_alerts.h"
#include "console/traps/trap_caches.h"
#include "db/odbc/database.h"
#include "platform/registry/registry.h"
#include "ui/widgets/services.h"

namespace cvd::alerts {

// The default mail account as libKxsIns.so reports it (GetDefaultMailSettings, bound by name
// at the first call); nothing when it has none or the library cannot be bound.
std::optional<mail::MailAccount> KxsInsMailDefaults();

// What the three alert windows share: the boxes and dialog runner, the connection, the trap
// names and the default mail account.
struct AlertWindowsSetup {
  ui::Services services;
  db::Connection& db;
  traps::TrapCaches& caches;
  MailDefaults mailDefaults;
};

// The alert list, wired to open the alert configuration and action dialogs over itself.
std::unique_ptr<FrmAlerts> MakeAlertList(const AlertWindowsSetup& setup, AlertListState& state,
                                         DwordWriter writeFlag, QWidget* parent = nullptr);

// Shows the alert list modally over `parent`, on the console's shared connection. Once the
// list has closed after a change (in this run of the console), KxActionUpdate is raised in
// `registry`.
void OpenAlertList(ui::Services services, reg::Registry registry, db::Connection& connection,
                   QWidget* parent);

}  // namespace cvd::alerts
