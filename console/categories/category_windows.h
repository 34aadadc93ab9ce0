// What the console's main window calls to open the category windows. Both run modally,
// owned by `parent`, on the console's connection:
//
//   OpenCategoryManager(services, db, caches, mainWindow, [&] { resetSystemsAndTrapWindows(); });
//   OpenCategoryExport(services, db, mainWindow);
#pragma once

#include <functional>

#include "console/traps/trap_caches.h"
#include "db/odbc/database.h"
#include "ui/widgets/services.h"

class QWidget;

namespace cvd::categories {

// The category manager ("Manage Categories"). When it closes after a change, the category
// cache is rebuilt, the trap-name cache emptied and then `refreshViews` runs, which resets
// the Systems window and every live trap window.
void OpenCategoryManager(ui::Services services, db::Connection& db, traps::TrapCaches& caches,
                         QWidget* parent, std::function<void()> refreshViews);

// The category export window ("Export Categories").
void OpenCategoryExport(ui::Services services, db::Connection& db, QWidget* parent);

}  // namespace cvd::categories
