// At exit the console stores the systems its Systems window met for the first time, so that
// the next start lists them: a System_Table row and the trap manager's Module_Table row.
#pragma once

#include <vector>

#include "console/common/system_rows.h"
#include "db/odbc/database.h"

namespace cvd::console {

// For each row, last to first: a system stored under the row's name is kept; else one stored
// under the row's address gives the row its stored name (the stored name wins); else a row
// (name, System_Type 0, address) is added. Then the system gets its Module_Table row of the
// trap manager (Module_ID 4, Manual 0) when it has none. An insert refused as a duplicate key
// found the row stored meanwhile by another program and the rest go on; other database errors
// are thrown.
void SaveNewSystems(db::Connection& db, std::vector<SystemRow>& rows);

}  // namespace cvd::console
