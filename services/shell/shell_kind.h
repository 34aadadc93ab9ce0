// The two service shells share one implementation and differ in a few points.
#pragma once

namespace cvd::services {

enum class ShellKind {
  // bqvshell: logs its installs to bqvinstlog.txt, installs with options, starts its target
  // suspended, gives it the named stop event BQV_<pid> and lets it close before ending it.
  Extended,
  // procwarden: prints its messages, installs itself as the service, ends its target at once.
  Plain,
};

}  // namespace cvd::services
