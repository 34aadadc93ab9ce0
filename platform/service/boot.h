// What this machine's service manager does when the machine starts and when it shuts down
// (the boot unit of the installation runs both through kxsc): at start, every service whose
// start type is automatic and that does not run yet is started and waited for while it
// reports start pending; at shutdown, every service that runs is stopped and waited for while
// it reports stop pending. Services are taken one after the other in name order; one that
// fails does not keep the others from starting or stopping.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace cvd::service {

// What became of one service: error 0 when it runs (start) or has stopped (shutdown), else
// the Win32 error of the call that failed (kErrorServiceRequestTimeout when it did not get
// there within the bound).
struct BootStep {
  std::string service;
  long error = 0;
};

// Fails (an empty list, the reason in win32::GetLastError()) when the manager cannot be
// opened for enumerating the services.
std::vector<BootStep> StartAutomaticServices(std::chrono::milliseconds bound);
std::vector<BootStep> StopRunningServices(std::chrono::milliseconds bound);

}  // namespace cvd::service
