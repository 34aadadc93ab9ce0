/*
 * Installs and removes a service for bqvshell, logging each step to the install log and stopping
 * at the first one that fails. An install opens the service manager, creates the service, stores
 * the target under the service's registry key when power is set, and then starts the service when
 * autoStart is set. That order matters, because the shell looks the target up in the registry once
 * its service runs. A removal asks the service to stop, polls until it leaves stop pending, and
 * then deletes it.
 */
#include "services/bqvshell/bqv_install.h"

#include <unistd.h>

#include <filesystem>

#include "platform/registry/registry.h"
#include "platform/service/service_manager.h"
#include "services/bqvshell/install_log.h"
#include "services/shell/last_error_text.h"
#include "services/shell/own_path.h"
#include "services/shell/service_shell.h"

namespace cvd::services {
namespace {

void Log(const std::string& message) { WriteInstallLog(message); }

// A target with any slash in it is returned unchanged, so "bin/app" stays relative. A bare "app"
// in /opt/x becomes /opt/x/app, or ./app when the current folder cannot be read.
std::string InCurrentFolder(const std::string& target) {
  if (target.find('/') != std::string::npos) return target;
  std::error_code ec;
  std::filesystem::path folder = std::filesystem::current_path(ec);
  if (ec) folder = ".";
  return (folder / target).string();
}

// Writes the value that ServiceShell::ReadApplication later reads; both sides build the key with
// ParametersKeyPath, so the path must change in one place only.
bool WriteApplication(const std::string& name, const std::string& target) {
  std::string path = ParametersKeyPath(name);
  reg::Key key;
  if (reg::Registry::Machine().createKey(reg::Hive::LocalMachine, path, reg::access::kAllAccess,
                                         key) != 0) {
    Log("Could not create key " + path);
    return false;
  }
  if (key.set(kApplicationValue, reg::Value::String(target)) != 0) {
    Log("Could not set Application value in " + path + " key");
    return false;
  }
  return true;
}

}  // namespace

bool InstallService(const ShellCommand& command) {
  const std::string& name = command.serviceName;
  Log("Installing " + name + "...");
  std::string target = InCurrentFolder(command.target);
  auto self = ShellOwnPath();
  if (!self) {
    Log("Unable to install " + name + " - " + FormatLastError());
    return false;
  }
  Log("Target File " + target);
  service::ScHandle manager = service::OpenSCManager(service::kManagerAllAccess);
  if (!manager) {
    Log("OpenSCManager failed - " + FormatLastError());
    return false;
  }
  service::ServiceConfig config;
  // The interactive flag is set only when the target itself is the service program.
  config.serviceType =
      service::kWin32OwnProcess | (command.power ? 0 : service::kInteractiveProcess);
  config.startType = command.autoStart ? service::kAutoStart : service::kDemandStart;
  config.errorControl = service::kErrorControlNormal;
  config.imagePath = command.power ? *self : target;
  service::ScHandle created =
      service::CreateService(manager, command.serviceName, service::kServiceAllAccess, config);
  if (!created) {
    Log("CreateService failed - " + FormatLastError());
    return false;
  }
  Log(name + " created successfully.");
  // A failure from here on returns false but leaves the service created.
  if (command.power && !WriteApplication(command.serviceName, target)) return false;
  if (command.autoStart && !service::StartService(created)) {
    Log(name + " could not be started.");
    return false;
  }
  return true;
}

bool RemoveService(const std::string& serviceName) {
  const std::string& name = serviceName;
  Log("Removing " + name + "...");
  service::ScHandle manager = service::OpenSCManager(service::kManagerAllAccess);
  if (!manager) {
    Log("OpenSCManager failed - " + FormatLastError());
    return false;
  }
  service::ScHandle handle = service::OpenService(manager, serviceName, service::kServiceAllAccess);
  if (!handle) {
    Log("OpenService failed - " + FormatLastError());
    return false;
  }
  service::ServiceStatus status;
  bool stopped = true;
  // A control that is refused, as for a service that is not running, skips the wait and leaves
  // stopped true, so the result then depends on the deletion alone.
  if (service::ControlService(handle, service::kControlStop, status)) {
    Log("Stopping " + name + ".");
    sleep(1);
    while (service::QueryServiceStatus(handle, status) &&
           status.currentState == service::kStopPending) {
      Log("Service stop pending...");
      sleep(2);
    }
    stopped = status.currentState == service::kStopped;
    Log(name + (stopped ? " stopped." : " failed to stop."));
  }
  // Deletion is tried even after a failed stop; the result then still reports the failed stop.
  if (service::DeleteService(handle)) {
    Log(name + " removed successfully.");
    return stopped;
  }
  Log(name + " could not be removed..." + FormatLastError());
  return false;
}

}  // namespace cvd::services
