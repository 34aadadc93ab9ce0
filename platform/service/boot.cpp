/*
 * Starts or stops the machine's services one at a time and records an error code for each one
 * acted on. ForEachService lists the services, opens each and applies a filter and an action; the
 * two public functions supply those along with the access rights they need. Start and Stop send
 * the request, wait out the pending state and let NotReached turn the final state into an error.
 */
#include "platform/service/boot.h"

#include "platform/service/service_manager.h"
#include "platform/service/service_wait.h"

namespace cvd::service {

namespace {

using std::chrono::milliseconds;

// The error of a service that did not reach `wanted`: the exit code it reported, else the
// time-out of the request.
long NotReached(const ServiceStatus& status, std::uint32_t wanted) {
  // With running wanted, a service that stopped with exit code 5 gives 5; one that stopped with
  // exit code 0, or is still start pending, gives the time-out.
  if (status.currentState == wanted) return win32::kErrorSuccess;
  if (status.currentState == kStopped && status.win32ExitCode != win32::kErrorSuccess)
    return static_cast<long>(status.win32ExitCode);
  return win32::kErrorServiceRequestTimeout;
}

long Start(const ScHandle& service, milliseconds bound) {
  if (!StartService(service)) return win32::GetLastError();
  ServiceStatus status;
  if (!WaitWhilePending(service, kStartPending, bound, status)) return win32::GetLastError();
  return NotReached(status, kRunning);
}

long Stop(const ScHandle& service, milliseconds bound) {
  ServiceStatus status;
  if (!ControlService(service, kControlStop, status)) return win32::GetLastError();
  if (!WaitWhilePending(service, kStopPending, bound, status)) return win32::GetLastError();
  return NotReached(status, kStopped);
}

template <typename Wanted, typename Act>
std::vector<BootStep> ForEachService(std::uint32_t access, Wanted wanted, Act act,
                                     milliseconds bound) {
  std::vector<BootStep> steps;
  ScHandle manager = OpenSCManager(kManagerConnect | kManagerEnumerateService);
  std::vector<EnumServiceStatus> services;
  if (!manager || !EnumServicesStatus(manager, services)) return steps;
  for (const auto& entry : services) {
    // The status right is added for both callers, since both actions wait on the service's state.
    ScHandle service = OpenService(manager, entry.serviceName, access | kServiceQueryStatus);
    if (!service) {
      // Recorded before the filter is asked, so the list can name a service that would not have
      // been chosen.
      steps.push_back({entry.serviceName, win32::GetLastError()});
      continue;
    }
    if (wanted(service, entry)) steps.push_back({entry.serviceName, act(service, bound)});
  }
  // An empty list also results when no service was chosen; clearing the error lets the caller tell
  // that from the early return above.
  win32::SetLastError(win32::kErrorSuccess);
  return steps;
}

}  // namespace

std::vector<BootStep> StartAutomaticServices(milliseconds bound) {
  auto automatic = [](const ScHandle& service, const EnumServiceStatus& entry) {
    ServiceConfig config;
    return entry.status.currentState == kStopped && QueryServiceConfig(service, config) &&
           config.startType == kAutoStart;
  };
  return ForEachService(kServiceStart | kServiceQueryConfig, automatic, Start, bound);
}

std::vector<BootStep> StopRunningServices(milliseconds bound) {
  auto running = [](const ScHandle&, const EnumServiceStatus& entry) {
    // Paused and pending services count as running here and are sent the stop as well.
    return entry.status.currentState != kStopped;
  };
  return ForEachService(kServiceStop, running, Stop, bound);
}

}  // namespace cvd::service
