// The system data source cvddb of the event database, made at set-up and removed when the
// last product of the suite goes.
#pragma once

#include <string_view>

namespace cvd::insthooks {

inline constexpr const char* kEventDataSource = "cvddb";
inline constexpr const char* kViewerDataSource = "kxwdb";

// Registers cvddb as a system data source on the SQLite database file `databaseFile` (an
// absolute path). False when the path is empty or relative or the ODBC installer refused.
bool CreateEventDataSource(std::string_view databaseFile);
// Removes the system data source cvddb; a missing one is passed over.
void RemoveDataSource();

}  // namespace cvd::insthooks
