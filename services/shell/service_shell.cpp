/*
 * Connects the service manager, or a terminal in debug mode, to the target process. The dispatcher
 * calls ServiceMain, which registers the control handler, runs the target until it ends and then
 * reports stopped, while stop controls arrive through ServiceCtrlHandler. Both sides report
 * through ReportServiceStatus, which keeps state and checkpoint under statusMutex_. Failures pass
 * through LogServiceError, whose saved code becomes the exit code of the final report.
 */
#include "services/shell/service_shell.h"

#include <signal.h>

#include <atomic>
#include <ctime>
#include <thread>

#include "platform/eventlog/event_log.h"
#include "platform/service/service_manager.h"
#include "platform/win32/win32_errors.h"
#include "services/shell/last_error_text.h"

namespace cvd::services {

std::string ParametersKeyPath(const std::string& serviceName) {
  return std::string(service::kServicesKey) + "\\" + serviceName + "\\" + kParametersKey;
}

bool ServiceShell::RunDispatcher() {
  bool started = service::StartServiceCtrlDispatcher(
      [this](const std::vector<std::string>& args) { ServiceMain(args); });
  if (!started) LogServiceError("StartServiceCtrlDispatcher failed.");
  return started;
}

void ServiceShell::ServiceMain(const std::vector<std::string>& args) {
  // The dispatcher's first argument replaces the name, which is empty when the shell was started
  // without arguments.
  if (!args.empty()) name_ = args[0];
  {
    // Held across the registration so that a control arriving at once cannot report before
    // statusHandle_ is stored.
    std::lock_guard lock(statusMutex_);
    statusHandle_ = service::RegisterServiceCtrlHandler(
        name_, [this](std::uint32_t control) { ServiceCtrlHandler(control); });
    if (statusHandle_ == 0) return;
  }
  if (ReportServiceStatus(service::kStartPending, 0, kStartWaitHintMs)) RunTargetProcess();
  std::uint32_t exitCode = 0;
  {
    // Copied in a scope of its own, because ReportServiceStatus locks the same non-recursive
    // mutex.
    std::lock_guard lock(statusMutex_);
    exitCode = exitCode_;
  }
  ReportServiceStatus(service::kStopped, exitCode, 0);
}

void ServiceShell::ServiceCtrlHandler(std::uint32_t control) {
  if (control == service::kControlStop) {
    // Reported before the stop, which can block for the whole grace period; a remover polling the
    // status sees stop pending meanwhile.
    ReportServiceStatus(service::kStopPending, 0, 0);
    StopTargetProcess();
    return;
  }
  std::uint32_t state = 0;
  {
    std::lock_guard lock(statusMutex_);
    state = currentState_;
  }
  ReportServiceStatus(state, 0, 0);
}

bool ServiceShell::ReportServiceStatus(std::uint32_t state, std::uint32_t exitCode,
                                       std::uint32_t waitHint) {
  if (debugMode_) return true;
  service::ServiceStatus status;
  bool reported = false;
  {
    std::lock_guard lock(statusMutex_);
    currentState_ = state;
    status.serviceType = service::kWin32OwnProcess;
    status.currentState = state;
    // No stop is accepted while the start is pending; every other state accepts one.
    status.controlsAccepted = state == service::kStartPending ? 0 : service::kAcceptStop;
    status.win32ExitCode = exitCode;
    // Only a target that failed on its own leaves a code of its own (see the header).
    status.serviceSpecificExitCode =
        exitCode == win32::kErrorServiceSpecificError ? specificExitCode_ : 0;
    // Each pending report takes the next number, 1, then 2 and so on, while running and stopped
    // report 0 without resetting the counter.
    status.checkPoint =
        state == service::kRunning || state == service::kStopped ? 0 : checkPoint_++;
    status.waitHint = waitHint;
    reported = service::SetServiceStatus(statusHandle_, status);
  }
  // Logged only after the lock is released, since LogServiceError takes statusMutex_ itself.
  if (!reported) LogServiceError("SetServiceStatus");
  return reported;
}

void ServiceShell::LogServiceError(const std::string& text) {
  if (debugMode_) return;
  // Read first, before the event log calls below can change the last error.
  long code = win32::GetLastError();
  {
    std::lock_guard lock(statusMutex_);
    exitCode_ = static_cast<std::uint32_t>(code);
  }
  eventlog::EventSource source = eventlog::RegisterEventSource(name_);
  if (!source) return;
  eventlog::ReportEvent(source, eventlog::kError, 0, 0,
                        {name_ + " error: " + std::to_string(code), text});
  eventlog::DeregisterEventSource(source);
}

// Ctrl+C is SIGINT; a terminal has no Ctrl+Break, so Ctrl+\ (SIGQUIT) stands in for it.
// Other signals keep their default: the shell ends and leaves the target running.
int ServiceShell::DebugService() {
  debugMode_ = true;
  console_ << "Debugging " + name_ + ".\n" << std::flush;
  sigset_t handled;
  sigemptyset(&handled);
  sigaddset(&handled, SIGINT);
  sigaddset(&handled, SIGQUIT);
  // Blocked before any thread starts, so that the new thread inherits the mask and the signals
  // wait for sigtimedwait instead of ending the shell.
  pthread_sigmask(SIG_BLOCK, &handled, nullptr);
  std::atomic<bool> done{false};
  std::thread handler([&] {
    // The wait ends after 100 ms without a signal, so the thread notices done soon after the
    // target has ended.
    const timespec pause{0, 100 * 1000 * 1000};
    while (!done.load()) {
      int signal = sigtimedwait(&handled, nullptr, &pause);
      if (signal > 0) ConsoleCtrlHandler(signal);
    }
  });
  RunTargetProcess();
  done.store(true);
  // The thread uses this function's locals by reference, so it must end before they go.
  handler.join();
  pthread_sigmask(SIG_UNBLOCK, &handled, nullptr);
  return 0;
}

void ServiceShell::ConsoleCtrlHandler(int) {
  if (kind_ == ShellKind::Plain) console_ << "Stopping " + name_ + ".\n" << std::flush;
  StopTargetProcess();
}

}  // namespace cvd::services
