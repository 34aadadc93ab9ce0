// procwarden -install and -remove. Messages are printed to the console; each says whether it did
// what it was asked, so that the command's exit code can tell an installer.
#pragma once

#include <ostream>
#include <string>

namespace cvd::services {

// Makes the service with procwarden itself as its program, starting automatically; it is not
// started now, and its Application value is left to the product's installer. False when the
// service was not made.
bool InstallService(const std::string& serviceName, std::ostream& out);
// Stops the service when it runs, one "." per second while it reports stop pending, and
// deletes it. False when it could not be deleted, or failed to stop (it goes once it stops).
bool RemoveService(const std::string& serviceName, std::ostream& out);

}  // namespace cvd::services
