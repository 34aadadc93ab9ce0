// How the console words a failed database statement to the user: a database it cannot reach
// (its server restarting or down) gets one plain sentence instead of the driver's text; the
// console's connection and its live feed connect again by themselves meanwhile.
#pragma once

#include <exception>
#include <string>

namespace cvd::console {

inline constexpr const char* kDatabaseUnreachableText =
    "The database cannot be reached. The console keeps trying to connect to it; please try "
    "again in a moment.";

// True when `error` is a database error that tells the connection is lost or cannot be made.
bool IsDatabaseUnreachable(const std::exception& error);
// The text a message box shows for `error`: kDatabaseUnreachableText for an unreachable
// database, else the error's own description.
std::string FailureText(const std::exception& error);

}  // namespace cvd::console
