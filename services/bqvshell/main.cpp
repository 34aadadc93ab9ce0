// bqvshell: runs a program as a service (see service_shell.h).
//   bqvshell -install <name> [-auto] [-power] <target>
//   bqvshell -remove <name>
//   bqvshell -debug <name>
// Without arguments it is the service, started by the service manager. An install or removal
// that fails ends with exit code 1.
#include <iostream>

#include "services/bqvshell/bqv_install.h"
#include "services/shell/service_shell.h"
#include "services/shell/shell_command.h"

using namespace cvd::services;

int main(int argc, char** argv) {
  ShellCommand command =
      ParseShellCommand(ShellKind::Extended, std::vector<std::string>(argv + 1, argv + argc));
  switch (command.verb) {
    case ShellVerb::Usage:
      return kExitUsage;
    case ShellVerb::Install:
      return InstallService(command) ? 0 : kExitFailed;
    case ShellVerb::Remove:
      return RemoveService(command.serviceName) ? 0 : kExitFailed;
    case ShellVerb::Debug:
      return ServiceShell(ShellKind::Extended, command.serviceName, std::cout).DebugService();
    case ShellVerb::Unknown:
      return 0;
    case ShellVerb::RunService:
      break;
  }
  ServiceShell shell(ShellKind::Extended, command.serviceName, std::cout);
  return shell.RunDispatcher() ? 0 : 1;
}
