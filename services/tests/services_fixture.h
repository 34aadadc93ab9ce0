// What the service program tests share: a machine state folder of their own (registry,
// services, event log), target programs wrapped in small scripts (a service's Application is
// a path without arguments), and bounded waits.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "platform/process/process.h"
#include "platform/registry/registry.h"
#include "platform/service/run_state.h"
#include "platform/service/service_manager.h"
#include "testsupport/run_program.h"
#include "testsupport/shell_quote.h"
#include "testsupport/temp_dir.h"
#include "testsupport/wait_for.h"

namespace cvd::services::testing {

// Bounded waits: a service starts and stops within seconds, slower under sanitizers.
inline bool WaitFor(const std::function<bool()>& done) {
  return cvd::testing::WaitUntil(done, std::chrono::seconds(30));
}
using cvd::testing::FileText;

// The machine state folder is the process's: Registry::Machine() opens it once.
class ServicesTest : public ::testing::Test {
 protected:
  static std::filesystem::path Root() {
    static cvd::testing::TempDir root;
    static cvd::testing::ScopedEnv env(reg::Registry::kRootVariable, root.path().string());
    return root.path();
  }

  void SetUp() override {
    Root();
    std::filesystem::create_directories(work_);
    manager_ = service::OpenSCManager(service::kManagerAllAccess);
    ASSERT_TRUE(manager_) << "the service tests need an administrator";
  }
  void TearDown() override {
    // End whatever a case left running, and forget its services.
    for (const std::string& name : services_) {
      auto launch = service::RunFolder(Root(), name).readLaunch();
      if (launch && process::IsAlive(*launch)) kill(launch->pid, SIGKILL);
      Registry().deleteKey(reg::Hive::LocalMachine,
                           std::string(service::kServicesKey) + "\\" + name, true);
      service::RunFolder(Root(), name).remove();
    }
    if (TargetRuns()) kill(TargetPid(), SIGKILL);
  }

  static reg::Registry& Registry() { return reg::Registry::Machine(); }

  // A unique service name for this case, forgotten again at its end.
  std::string ServiceName(const std::string& base) {
    std::string name = base + std::to_string(getpid()) + "_" + std::to_string(services_.size());
    services_.push_back(name);
    return name;
  }

  // A script that runs the target program in `mode`, in the case's work folder.
  std::filesystem::path TargetScript(const std::string& mode, const std::string& extra = "") {
    auto script = work_ / ("target-" + mode);
    std::ofstream(script) << "#!/bin/sh\nexec " << cvd::testing::ShellQuote(SHELL_TARGET) << " "
                          << mode << " " << cvd::testing::ShellQuote(work_.string()) << " " << extra
                          << "\n";
    chmod(script.c_str(), 0755);
    return script;
  }
  pid_t TargetPid() const {
    std::string text = FileText(work_ / "pid");
    return text.empty() ? 0 : static_cast<pid_t>(std::stol(text));
  }
  // True while the target runs (a zombie no longer runs, and a pid given to another
  // program is not the target's).
  bool TargetRuns() const {
    pid_t pid = TargetPid();
    if (pid <= 0 || process::IdentityOf(pid).pid != pid) return false;
    return FileText("/proc/" + std::to_string(pid) + "/cmdline").find(SHELL_TARGET) !=
           std::string::npos;
  }

  static std::string ParametersKey(const std::string& name) {
    return std::string(service::kServicesKey) + "\\" + name + "\\Parameters";
  }
  void SetApplication(const std::string& name, const std::filesystem::path& target) {
    reg::Key key;
    ASSERT_EQ(Registry().createKey(reg::Hive::LocalMachine, ParametersKey(name),
                                   reg::access::kAllAccess, key),
              0);
    ASSERT_EQ(key.set("Application", reg::Value::String(target.string())), 0);
  }
  // The service's definition values, as the manager keeps them.
  reg::Value Definition(const std::string& name, const std::string& value) {
    reg::Key key;
    reg::Value out;
    if (Registry().openKey(reg::Hive::LocalMachine,
                           std::string(service::kServicesKey) + "\\" + name, reg::access::kRead,
                           key) == 0)
      key.query(value, out);
    return out;
  }

  service::ServiceStatus Status(const std::string& name) {
    service::ServiceStatus status;
    service::ScHandle handle = service::OpenService(manager_, name, service::kServiceAllAccess);
    if (handle) service::QueryServiceStatus(handle, status);
    return status;
  }
  bool WaitForState(const std::string& name, std::uint32_t state) {
    return WaitFor([&] { return Status(name).currentState == state; });
  }

  // Runs a program in the work folder (where bqvshell writes its install log).
  cvd::testing::ProgramResult RunInWork(const std::string& program, std::vector<std::string> args) {
    args.insert(args.begin(),
                {"-c", "cd \"$1\" && shift && exec \"$@\"", "sh", work_.string(), program});
    return cvd::testing::RunProgram("/bin/sh", args);
  }

  cvd::testing::TempDir dir_;
  std::filesystem::path work_ = dir_ / "work";
  service::ScHandle manager_;
  std::vector<std::string> services_;
};

}  // namespace cvd::services::testing
