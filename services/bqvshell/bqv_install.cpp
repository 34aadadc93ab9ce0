#include "bqv_install.h"

#include <unistd.h>

#include <filesystem>

#include "format_error.h"
#include "install_log.h"
#include "own_path.h"
#include "registry.h"
#include "service_manager.h"
#include "service_shell.h"

namespace cvd::services {
namespace {

void Log(const std::string& message) { WriteInstallLog(message); }

std::string InCurrentFolder(const std::string& target) {
  if (target.find('/') != std::string::npos) return target;
  std::error_code ec;
  std::filesystem::path folder = std::filesystem::current_path(ec);
  if (ec) folder = ".";
  return (folder / target).string();
}

bool WriteApplication(const std::string& name, const std::string& target) {
  std::string path = ParametersKeyPath(name);
  reg::Key key;
  if (reg::Registry::Machine().createKey(reg::Hive::LocalMachine, path, reg::access::kAllAccess, key) != 0) {
    Log(FormatText("Could not create key %s", path.c_str()));
    return false;
  }
  if (key.set(kApplicationValue, reg::Value::String(target)) != 0) {
    Log(FormatText("Could not set Application value in %s key", path.c_str()));
    return false;
  }
  return true;
}

}  // namespace

void InstallService(const ShellCommand& command) {
  const char* name = command.serviceName.c_str();
  Log(FormatText("Installing %s...", name));
  std::string target = InCurrentFolder(command.target);
  auto self = ShellOwnPath();
  if (!self) {
    Log(FormatText("Unable to install %s - %s", name, FormatLastError().c_str()));
    return;
  }
  Log(FormatText("Target File %s", target.c_str()));
  service::ScHandle manager = service::OpenSCManager(service::kManagerAllAccess);
  if (!manager) {
    Log(FormatText("OpenSCManager failed - %s", FormatLastError().c_str()));
    return;
  }
  service::ServiceConfig config;
  config.serviceType = service::kWin32OwnProcess | (command.power ? 0 : service::kInteractiveProcess);
  config.startType = command.autoStart ? service::kAutoStart : service::kDemandStart;
  config.errorControl = service::kErrorControlNormal;
  config.imagePath = command.power ? *self : target;
  service::ScHandle created = service::CreateService(manager, command.serviceName, service::kServiceAllAccess, config);
  if (!created) {
    Log(FormatText("CreateService failed - %s", FormatLastError().c_str()));
    return;
  }
  Log(FormatText("%s created successfully.", name));
  if (command.power && !WriteApplication(command.serviceName, target)) return;
  if (command.autoStart && !service::StartService(created)) Log(FormatText("%s could not be started.", name));
}

void RemoveService(const std::string& serviceName) {
  const char* name = serviceName.c_str();
  Log(FormatText("Removing %s...", name));
  service::ScHandle manager = service::OpenSCManager(service::kManagerAllAccess);
  if (!manager) {
    Log(FormatText("OpenSCManager failed - %s", FormatLastError().c_str()));
    return;
  }
  service::ScHandle handle = service::OpenService(manager, serviceName, service::kServiceAllAccess);
  if (!handle) {
    Log(FormatText("OpenService failed - %s", FormatLastError().c_str()));
    return;
  }
  service::ServiceStatus status;
  if (service::ControlService(handle, service::kControlStop, status)) {
    Log(FormatText("Stopping %s.", name));
    sleep(1);
    while (service::QueryServiceStatus(handle, status) && status.currentState == service::kStopPending) {
      Log("Service stop pending...");
      sleep(2);
    }
    Log(FormatText(status.currentState == service::kStopped ? "%s stopped." : "%s failed to stop.", name));
  }
  if (service::DeleteService(handle)) {
    Log(FormatText("%s removed successfully.", name));
    return;
  }
  Log(FormatText("%s could not be removed...%s", name, FormatLastError().c_str()));
}

}  // namespace cvd::services
