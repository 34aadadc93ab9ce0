/*
 * Opens the service control manager, then the named service, and leaves the stop, wait and start
 * to service::Restart; each step that fails ends the call with its own RestartResult value.
 */
#include "console/shell/restart_service.h"

#include "platform/service/service_manager.h"
#include "platform/service/service_wait.h"

namespace cvd::console {

int RestartService(std::string_view serviceName, std::chrono::milliseconds stopWait) {
  service::ScHandle manager = service::OpenSCManager(service::kManagerAllAccess);
  if (!manager) return kRestartNoManager;
  service::ScHandle receiver =
      service::OpenService(manager, serviceName, service::kServiceAllAccess);
  if (!receiver) return kRestartNoService;
  return service::Restart(receiver, stopWait) ? kRestartDone : kRestartNotStarted;
}

}  // namespace cvd::console
