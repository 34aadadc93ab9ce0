// bqvshell -install and -remove. Every message goes to the install log.
#pragma once

#include <string>

#include "services/shell/shell_command.h"

namespace cvd::services {

// Makes the service: with power the shell is its program and the target goes into its
// Application value, without it the target itself (then a service program of its own) is the
// program; with autoStart it starts automatically and is started now. A target without a
// folder is taken from the current folder. False when any step failed (its message is logged).
bool InstallService(const ShellCommand& command);
// Stops the service when it runs, waiting while it reports stop pending, and deletes it. False
// when it could not be deleted, or failed to stop (it goes once it stops).
bool RemoveService(const std::string& serviceName);

}  // namespace cvd::services
