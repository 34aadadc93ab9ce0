// The trap console's way into its filter windows: the main window's "&Filters" command and its
// "Filters" toolbar button call OpenFilterList, which shows the "Filter Traps" window modally
// and, when the filters changed, reloads the filter cache and has the views reset.
#pragma once

#include <functional>

#include "console/traps/trap_caches.h"
#include "db/odbc/database.h"
#include "ui/widgets/services.h"

class QWidget;

namespace cvd::categories {

// `connection` is the console's shared connection (gDbConnection), `caches` its trap caches.
// `resetViews` resets the Systems window and then, last opened first, every live trap window
// with gMaxViewTraps; the history windows are left alone.
void OpenFilterList(ui::Services services, db::Connection& connection, traps::TrapCaches& caches,
                    std::function<void()> resetViews, QWidget* parent);

}  // namespace cvd::categories
