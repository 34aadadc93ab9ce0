/*
 * Installs and removes a service for procwarden, printing progress and errors to the stream the
 * caller passes. An install registers the running executable as an automatically started service.
 * A removal requests a stop, polls once a second while the stop is pending, and deletes the
 * service whatever the stop's outcome.
 */
#include "services/procwarden/warden_install.h"

#include <unistd.h>

#include "platform/service/service_manager.h"
#include "services/shell/last_error_text.h"
#include "services/shell/own_path.h"

namespace cvd::services {

bool InstallService(const std::string& serviceName, std::ostream& out) {
  const std::string& name = serviceName;
  // Found before the service manager is opened, since without this path there is no program to
  // register.
  auto self = ShellOwnPath();
  if (!self) {
    out << "Unable to install " + name + " - " + FormatLastError() + "\n";
    return false;
  }
  service::ScHandle manager = service::OpenSCManager(service::kManagerAllAccess);
  if (!manager) {
    out << "OpenSCManager failed - " + FormatLastError() + "\n";
    return false;
  }
  service::ServiceConfig config;
  config.serviceType = service::kWin32OwnProcess | service::kInteractiveProcess;
  config.startType = service::kAutoStart;
  config.errorControl = service::kErrorControlNormal;
  config.imagePath = *self;
  if (!service::CreateService(manager, serviceName, service::kServiceAllAccess, config)) {
    out << "CreateService failed - " + FormatLastError() + "\n";
    return false;
  }
  out << name + " installed.\n";
  return true;
}

bool RemoveService(const std::string& serviceName, std::ostream& out) {
  const std::string& name = serviceName;
  service::ScHandle manager = service::OpenSCManager(service::kManagerAllAccess);
  if (!manager) {
    out << "OpenSCManager failed - " + FormatLastError() + "\n";
    return false;
  }
  service::ScHandle handle = service::OpenService(manager, serviceName, service::kServiceAllAccess);
  if (!handle) {
    out << "OpenService failed - " + FormatLastError() + "\n";
    return false;
  }
  service::ServiceStatus status;
  bool stopped = true;
  // When the stop control is refused, stopped keeps its initial true and only the deletion decides
  // the result.
  if (service::ControlService(handle, service::kControlStop, status)) {
    out << "Stopping " + name + "." << std::flush;
    sleep(1);
    while (service::QueryServiceStatus(handle, status) &&
           status.currentState == service::kStopPending) {
      // Flushed each time, because without a newline the dots could stay in the buffer until the
      // wait is over.
      out << "." << std::flush;
      sleep(1);
    }
    stopped = status.currentState == service::kStopped;
    out << "\n" << name << (stopped ? " stopped.\n" : " failed to stop.\n");
  }
  if (service::DeleteService(handle)) {
    out << name + " removed.\n";
    // A deleted service that did not stop still gives false, and so a failing exit code.
    return stopped;
  }
  out << "DeleteService failed - " + FormatLastError() + "\n";
  return false;
}

}  // namespace cvd::services
