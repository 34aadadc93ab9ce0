// procwarden: runs a program as a service (see service_shell.h); the receiver service
// KxReceiver is procwarden running sinkhost.
//   procwarden -install <name> | -remove <name> | -debug <name>
// Without arguments it is the service, started by the service manager. An install or removal
// that fails ends with exit code 1.
#include <iostream>

#include "services/procwarden/warden_install.h"
#include "services/shell/service_shell.h"
#include "services/shell/shell_command.h"

using namespace cvd::services;

int main(int argc, char** argv) {
  ShellCommand command =
      ParseShellCommand(ShellKind::Plain, std::vector<std::string>(argv + 1, argv + argc));
  switch (command.verb) {
    case ShellVerb::Usage:
      return kExitUsage;
    case ShellVerb::Install:
      return InstallService(command.serviceName, std::cout) ? 0 : kExitFailed;
    case ShellVerb::Remove:
      return RemoveService(command.serviceName, std::cout) ? 0 : kExitFailed;
    case ShellVerb::Debug:
      return ServiceShell(ShellKind::Plain, command.serviceName, std::cout).DebugService();
    case ShellVerb::Unknown:
      return 0;
    case ShellVerb::RunService:
      break;
  }
  ServiceShell shell(ShellKind::Plain, command.serviceName, std::cout);
  if (shell.RunDispatcher()) return 0;
  std::cout << "Failed" << std::flush;
  return 1;
}
