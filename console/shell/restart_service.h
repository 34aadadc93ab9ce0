// Restarting a service by name (the receiver, after its intervals changed): stop it, wait
// while it stops (following its wait hints, at most `stopWait`), start it again. A stopped
// service is simply started.
#pragma once

#include <chrono>
#include <string_view>

namespace cvd::console {

enum RestartResult {
  kRestartDone = 0,
  kRestartNoManager = 1,   // no access to the service control manager
  kRestartNoService = 2,   // the service cannot be opened (also: it does not exist)
  kRestartNotStarted = 3,  // the service did not start (also: it did not stop in time)
};

int RestartService(std::string_view serviceName,
                   std::chrono::milliseconds stopWait = std::chrono::milliseconds(30000));

}  // namespace cvd::console
