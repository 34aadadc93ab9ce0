#include "warden_install.h"

#include <unistd.h>

#include "format_error.h"
#include "own_path.h"
#include "service_manager.h"

namespace cvd::services {

void InstallService(const std::string& serviceName, std::ostream& out) {
  const char* name = serviceName.c_str();
  auto self = ShellOwnPath();
  if (!self) {
    out << FormatText("Unable to install %s - %s\n", name, FormatLastError().c_str());
    return;
  }
  service::ScHandle manager = service::OpenSCManager(service::kManagerAllAccess);
  if (!manager) {
    out << FormatText("OpenSCManager failed - %s\n", FormatLastError().c_str());
    return;
  }
  service::ServiceConfig config;
  config.serviceType = service::kWin32OwnProcess | service::kInteractiveProcess;
  config.startType = service::kAutoStart;
  config.errorControl = service::kErrorControlNormal;
  config.imagePath = *self;
  if (!service::CreateService(manager, serviceName, service::kServiceAllAccess, config)) {
    out << FormatText("CreateService failed - %s\n", FormatLastError().c_str());
    return;
  }
  out << FormatText("%s installed.\n", name);
}

void RemoveService(const std::string& serviceName, std::ostream& out) {
  const char* name = serviceName.c_str();
  service::ScHandle manager = service::OpenSCManager(service::kManagerAllAccess);
  if (!manager) {
    out << FormatText("OpenSCManager failed - %s\n", FormatLastError().c_str());
    return;
  }
  service::ScHandle handle = service::OpenService(manager, serviceName, service::kServiceAllAccess);
  if (!handle) {
    out << FormatText("OpenService failed - %s\n", FormatLastError().c_str());
    return;
  }
  service::ServiceStatus status;
  if (service::ControlService(handle, service::kControlStop, status)) {
    out << FormatText("Stopping %s.", name) << std::flush;
    sleep(1);
    while (service::QueryServiceStatus(handle, status) && status.currentState == service::kStopPending) {
      out << "." << std::flush;
      sleep(1);
    }
    out << FormatText(status.currentState == service::kStopped ? "\n%s stopped.\n" : "\n%s failed to stop.\n", name);
  }
  if (service::DeleteService(handle)) {
    out << FormatText("%s removed.\n", name);
    return;
  }
  out << FormatText("DeleteService failed - %s\n", FormatLastError().c_str());
}

}  // namespace cvd::services
