/*
 * Checks, restarts and removes services through the service manager. Each helper opens the
 * manager, then the service with the rights its own work needs, and gives up at the first handle
 * it does not get. The handles are local, so nothing stays open between calls.
 */
#include "libs/insthooks/service_helpers.h"

#include <string>
#include <thread>

#include "platform/service/service_manager.h"
#include "platform/service/service_wait.h"
#include "platform/win32/win32_errors.h"

namespace cvd::insthooks {

using namespace std::chrono_literals;
namespace svc = cvd::service;

void SleepFor(std::chrono::milliseconds period) { std::this_thread::sleep_for(period); }

int CheckSCManager() {
  auto manager = svc::OpenSCManager(svc::kManagerConnect | svc::kManagerCreateService |
                                    svc::kGenericWrite | svc::kGenericExecute);
  return manager ? 1 : 0;
}

int CheckReceiverService() {
  auto manager = svc::OpenSCManager(svc::kManagerConnect);
  if (!manager) return 0;
  return svc::OpenService(manager, kReceiverService, svc::kServiceStart) ? 1 : 0;
}

int CheckServiceStatus(std::string_view service) {
  auto manager = svc::OpenSCManager(svc::kManagerConnect);
  if (!manager) return 0;
  // Start access is asked for as well, so a service that may be queried but not started also gives
  // 0.
  auto handle = svc::OpenService(manager, service, svc::kServiceQueryStatus | svc::kServiceStart);
  if (!handle) return 0;
  svc::ServiceStatus status;
  if (!svc::QueryServiceStatus(handle, status)) return 1;
  // The shift by one keeps 0 and 1 free for the two failures: stopped is state 1 and gives 2,
  // running is state 4 and gives 5.
  return static_cast<int>(status.currentState) + 1;
}

long StopAndRemoveService(std::string_view service, const Sleep& sleep) {
  auto manager = svc::OpenSCManager(svc::kManagerAllAccess);
  if (!manager) return win32::GetLastError();
  auto handle = svc::OpenService(manager, service, svc::kServiceStop | svc::kDelete);
  if (!handle) return win32::GetLastError();
  svc::ServiceStatus status;
  // The result is not looked at, because a service that is already stopped refuses the control and
  // must still be deleted.
  svc::ControlService(handle, svc::kControlStop, status);
  // The wait gives the service time to end before it is deleted.
  sleep(5000ms);
  if (!svc::DeleteService(handle)) return win32::GetLastError();
  return 0;
}

int StartReceiverService(const Sleep& sleep) {
  auto manager = svc::OpenSCManager(svc::kManagerAllAccess);
  if (!manager) return 0;
  auto handle = svc::OpenService(manager, kReceiverService,
                                 svc::kServiceStop | svc::kServiceStart | svc::kServiceQueryStatus);
  if (!handle) return 0;
  // The 2000 ms here limit the wait for the stop and do not go through `sleep`, so a test's
  // replacement affects only the wait after it.
  svc::Restart(handle, 2000ms);
  sleep(2000ms);
  return 0;
}

}  // namespace cvd::insthooks
