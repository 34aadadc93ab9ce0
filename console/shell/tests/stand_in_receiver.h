// The service KxReceiver of a test, run by the stand_in_receiver program under the test's
// own machine folder (CVD_ROOT must name it while the object lives).
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "console/settings/console_names.h"
#include "platform/registry/registry.h"
#include "platform/service/run_state.h"
#include "platform/service/service_manager.h"

namespace cvd::console {

class StandInReceiver {
 public:
  explicit StandInReceiver(const std::filesystem::path& root, bool ignoreStop = false)
      : root_(root) {
    reg::Key control;
    reg::Registry registry = reg::Registry::Open(root);
    // Short waits, so a case about a service that does not answer ends soon.
    registry.createKey(reg::Hive::LocalMachine, service::kControlKey, reg::access::kAllAccess,
                       control);
    control.set(service::kPipeTimeoutValue, reg::Value::Dword(10000));
    manager_ = service::OpenSCManager(service::kManagerAllAccess);
    service::ServiceConfig config;
    config.imagePath = "\"" + std::string(STAND_IN_RECEIVER) + "\" \"" + root.string() + "\"" +
                       (ignoreStop ? " ignore-stop" : "");
    service_ =
        service::CreateService(manager_, kReceiverServiceName, service::kServiceAllAccess, config);
  }
  ~StandInReceiver() {
    auto launch = service::RunFolder(root_, kReceiverServiceName).readLaunch();
    if (launch && process::IsAlive(*launch)) kill(launch->pid, SIGKILL);
  }

  bool created() const { return bool(service_); }
  // Started and reporting itself running.
  bool start() { return service::StartService(service_) && waitRunning(); }
  bool waitRunning() {
    service::ServiceStatus status;
    return service::WaitForServiceState(service_, service::kRunning, std::chrono::seconds(10),
                                        status);
  }
  std::uint32_t state() const {
    service::ServiceStatus status;
    service::QueryServiceStatus(service_, status);
    return status.currentState;
  }
  // The process id of each start, first start first.
  std::vector<pid_t> starts() const {
    std::vector<pid_t> pids;
    std::ifstream in(root_ / "starts");
    for (pid_t pid; in >> pid;) pids.push_back(pid);
    return pids;
  }

 private:
  std::filesystem::path root_;
  service::ScHandle manager_;
  service::ScHandle service_;
};

}  // namespace cvd::console
