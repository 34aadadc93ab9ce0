// What the radio database classes ask of an ODBC connection beyond the access layer: whether
// the connection still works, and the parts of an error report.
#pragma once

#include <string>

#include "db/odbc/database.h"

namespace cvd::radio {

// The ODBC return code the access layer's errors stand for (SQL_ERROR): after it the database
// classes drop their connection, so the next operation connects afresh.
inline constexpr int kOdbcErrorReturn = -1;

// A round trip to the server; false when the connection was lost (a server restart, a
// terminated session), which the driver only notices when it is used.
bool IsAlive(db::Connection& connection);

// "State:<SQLSTATE>,Native:<code>\n", the second part of an error report.
std::string StateText(const db::DbError& error);

}  // namespace cvd::radio
