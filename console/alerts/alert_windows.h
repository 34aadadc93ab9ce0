// The alert windows as the console's main window opens them: the alert list, and through it
// the alert configuration and action dialogs.
#pragma once

#include <QWidget>

#include "console/alerts/action_dialog_logic.h"
#include "db/odbc/database.h"
#include "platform/registry/registry.h"
#include "ui/widgets/services.h"

namespace cvd::alerts {

// The default mail account as libKxsIns.so reports it (GetDefaultMailSettings, bound by name
// at the first call); nothing when it has none or the library cannot be bound.
std::optional<mail::MailAccount> KxsInsMailDefaults();

// Shows the alert list modally over `parent`, on the console's shared connection. Once the
// list has closed after a change (in this run of the console), KxActionUpdate is raised in
// `registry`.
void OpenAlertList(ui::Services services, reg::Registry registry, db::Connection& connection,
                   QWidget* parent);

}  // namespace cvd::alerts
