// procwarden -install and -remove. Messages are printed to the console.
#pragma once

#include <ostream>
#include <string>

namespace cvd::services {

// Makes the service with procwarden itself as its program, starting automatically; it is not
// started now, and its Application value is left to the product's installer.
void InstallService(const std::string& serviceName, std::ostream& out);
// Stops the service when it runs, one "." per second while it reports stop pending, and
// deletes it.
void RemoveService(const std::string& serviceName, std::ostream& out);

}  // namespace cvd::services
