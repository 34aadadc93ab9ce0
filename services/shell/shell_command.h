// The command line of a service shell. Started by the service manager a shell runs its
// service under the dispatcher; started by a person it installs, removes or debugs one.
#pragma once

#include <string>
#include <vector>

#include "services/shell/shell_kind.h"

namespace cvd::services {

enum class ShellVerb {
  RunService,  // hand the service to the dispatcher
  Usage,       // a command line the shell cannot use: exit code 2
  Install,
  Remove,
  Debug,
  Unknown,  // a verb the shell does not know: nothing done, exit code 0
};

struct ShellCommand {
  ShellVerb verb = ShellVerb::RunService;
  std::string serviceName;
  std::string target;  // bqvshell -install only
  bool autoStart = false;
  bool power = false;
};

inline constexpr int kExitUsage = 2;
// An install or removal that failed (the shell said why).
inline constexpr int kExitFailed = 1;

// args are the words after the program's own name. A verb starts with "-" or "/" and is
// compared ignoring case.
ShellCommand ParseShellCommand(ShellKind kind, const std::vector<std::string>& args);

}  // namespace cvd::services
