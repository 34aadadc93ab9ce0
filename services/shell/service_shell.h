// A service shell: runs an ordinary program (the target, named by the REG_SZ value
// Application under HKLM\SYSTEM\CurrentControlSet\Services\<service>\Parameters) as a
// service. Under the dispatcher it reports start pending, starts the target, reports running,
// waits until the target ends and reports stopped; a stop control ends the target. In debug
// mode it runs the target from a terminal, where Ctrl+C (or Ctrl+\, the Ctrl+Break of a
// terminal) ends it, and reports nothing.
//
// A target that ends without a stop request has failed: the service then reports stopped
// with ERROR_SERVICE_SPECIFIC_ERROR and the target's exit code, unless that code is 0.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/events/event.h"
#include "platform/process/process.h"
#include "platform/service/service_dispatcher.h"
#include "services/shell/shell_kind.h"

namespace cvd::services {

inline constexpr char kParametersKey[] = "Parameters";
inline constexpr char kApplicationValue[] = "Application";
inline constexpr char kStopEventPrefix[] = "BQV_";
// How long bqvshell lets a target close by itself before it ends it.
inline constexpr int kCloseGraceMs = 3000;
// How long procwarden lets its target (the receiver host) stop the receiver before it ends
// it: the receiver stores what waits for up to 5 seconds, then counts the rest.
inline constexpr int kStopGraceMs = 15000;
inline constexpr std::uint32_t kStartWaitHintMs = 3000;

// "SYSTEM\CurrentControlSet\Services\<name>\Parameters".
std::string ParametersKeyPath(const std::string& serviceName);

class ServiceShell {
 public:
  ServiceShell(ShellKind kind, std::string serviceName, std::ostream& console)
      : kind_(kind), name_(std::move(serviceName)), console_(console) {}
  ServiceShell(const ServiceShell&) = delete;
  ServiceShell& operator=(const ServiceShell&) = delete;

  // Hands the service to the dispatcher; returns when the service has stopped. False when the
  // dispatcher could not start (the failure is logged).
  bool RunDispatcher();
  // -debug: prints "Debugging <name>." and runs the target until it ends or is stopped.
  int DebugService();

  // The service's routines, as the dispatcher and the console call them.
  void ServiceMain(const std::vector<std::string>& args);
  void ServiceCtrlHandler(std::uint32_t control);
  bool ReportServiceStatus(std::uint32_t state, std::uint32_t exitCode, std::uint32_t waitHint);
  // Saves the last error as the service's exit code and writes an error entry under the
  // service's name to the event log. Nothing in debug mode.
  void LogServiceError(const std::string& text);
  void RunTargetProcess();
  void StopTargetProcess();

 private:
  std::optional<std::string> ReadApplication() const;
  long StartTarget(const std::string& path);
  void WaitForTarget();
  void CloseStopEvents();
  void ConsoleCtrlHandler(int signal);

  const ShellKind kind_;
  std::string name_;
  std::ostream& console_;
  bool debugMode_ = false;

  // Status, shared by the service's thread and the handler's.
  std::mutex statusMutex_;
  service::StatusHandle statusHandle_ = 0;
  std::uint32_t currentState_ = 0;
  std::uint32_t checkPoint_ = 1;
  std::uint32_t exitCode_ = 0;
  std::uint32_t specificExitCode_ = 0;

  // The target and its stop events, shared by the thread that waits for the target and the
  // one that stops it. Each event handle is closed once, by whichever gets there first.
  std::mutex targetMutex_;
  std::condition_variable targetEnded_;  // a stop saw the target end
  process::Process target_;
  bool stopRequested_ = false;
  std::optional<events::Event> stopEvent_;
  std::optional<events::Event> namedEvent_;        // bqvshell: BQV_<pid> as made
  std::optional<events::Event> namedEventSetter_;  // bqvshell: BQV_<pid> opened to set it
};

}  // namespace cvd::services
