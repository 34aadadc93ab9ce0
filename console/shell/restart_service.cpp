#include "console/shell/restart_service.h"

#include "platform/service/service_manager.h"

namespace cvd::console {

int RestartService(std::string_view serviceName, std::chrono::milliseconds stopWait) {
  service::ScHandle manager = service::OpenSCManager(service::kManagerAllAccess);
  if (!manager) return kRestartNoManager;
  service::ScHandle receiver =
      service::OpenService(manager, serviceName, service::kServiceAllAccess);
  if (!receiver) return kRestartNoService;
  service::ServiceStatus status;
  // A service that is not running refuses the stop; it is then started at once.
  if (service::ControlService(receiver, service::kControlStop, status))
    service::WaitForServiceState(receiver, service::kStopped, stopWait, status);
  return service::StartService(receiver) ? kRestartDone : kRestartNotStarted;
}

}  // namespace cvd::console
