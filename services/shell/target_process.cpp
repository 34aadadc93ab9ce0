// The target of a service shell: started, watched, and ended on a stop.
#include <signal.h>

#include <chrono>
#include <thread>

#include "platform/registry/registry.h"
#include "platform/win32/win32_errors.h"
#include "services/shell/last_error_text.h"
#include "services/shell/service_shell.h"

namespace cvd::services {
namespace {

using namespace std::chrono_literals;

// The Application value holds at most 511 characters and its terminating NUL.
constexpr std::size_t kApplicationBytes = 512;
constexpr auto kTargetPoll = 20ms;
// How often a stop looks whether the target has ended: the service reads stopped (and can
// be started again) as soon as it has.
constexpr auto kStopPoll = 2ms;

}  // namespace

std::optional<std::string> ServiceShell::ReadApplication() const {
  reg::Key key;
  reg::Registry& registry = reg::Registry::Machine();
  if (registry.openKey(reg::Hive::LocalMachine, ParametersKeyPath(name_), reg::access::kRead,
                       key) != 0)
    return std::nullopt;
  reg::Value value;
  if (key.query(kApplicationValue, value, kApplicationBytes) != 0) return std::nullopt;
  auto text = value.text();
  if (!text || text->empty()) return std::nullopt;
  return text;
}

// Starts the target in a session of its own (the console of its own that Windows gives it),
// away from the terminal's Ctrl+C. bqvshell starts it stopped and lets it run only once its
// stop event BQV_<pid> exists, not signalled.
long ServiceShell::StartTarget(const std::string& path) {
  process::StartOptions options;
  options.newSession = true;
  options.suspended = kind_ == ShellKind::Extended;
  // A shell that is killed takes its target with it: an orphan would hold the receiver's
  // ports while the service reads stopped, and the next start would fail.
  options.endWithParent = true;
  ReportServiceStatus(service::kStartPending, 0, kStartWaitHintMs);
  std::lock_guard lock(targetMutex_);
  stopEvent_ = events::Event::Create(true, false);
  ReportServiceStatus(service::kStartPending, 0, kStartWaitHintMs);
  if (long rc = process::Start({path}, options, target_)) return rc;
  if (kind_ == ShellKind::Extended) {
    std::string name = kStopEventPrefix + std::to_string(target_.pid());
    namedEvent_ = events::Event::Create(true, false, name);
    namedEventSetter_ = events::Event::Open(name);
    if (*namedEventSetter_) namedEventSetter_->reset();
    if (long rc = target_.resume()) return rc;
  }
  // A stop that came while the target was being started ends it now.
  if (stopRequested_) target_.terminate(0);
  return win32::kErrorSuccess;
}

void ServiceShell::RunTargetProcess() {
  auto path = ReadApplication();
  if (!path) {
    win32::SetLastError(win32::kErrorFileNotFound);
    LogServiceError("Could not read Application value in " + ParametersKeyPath(name_) + " key");
    return;
  }
  if (long rc = StartTarget(*path)) {
    {
      std::lock_guard lock(targetMutex_);
      CloseStopEvents();
      target_.terminate(0);
    }
    win32::SetLastError(rc);
    LogServiceError("Could not start " + *path + " - " + FormatLastError());
    return;
  }
  ReportServiceStatus(service::kRunning, 0, 0);
  WaitForTarget();

  std::lock_guard lock(targetMutex_);
  CloseStopEvents();
  long code = target_.exitCode();
  if (stopRequested_ || code == 0) return;
  // Ended without being asked to: a failure of the service, never a clean stop.
  {
    std::lock_guard statusLock(statusMutex_);
    specificExitCode_ = static_cast<std::uint32_t>(code);
  }
  win32::SetLastError(win32::kErrorServiceSpecificError);
  LogServiceError(*path + " ended with exit code " + std::to_string(code) + ".");
}

void ServiceShell::WaitForTarget() {
  std::unique_lock lock(targetMutex_);
  // A stop tells at once when it has seen the target end; otherwise the target is looked at
  // now and then.
  while (target_.exitCode() == win32::kStillActive) targetEnded_.wait_for(lock, kTargetPoll);
}

void ServiceShell::CloseStopEvents() {
  stopEvent_.reset();
  namedEvent_.reset();
  namedEventSetter_.reset();
}

void ServiceShell::StopTargetProcess() {
  std::unique_lock lock(targetMutex_);
  stopRequested_ = true;
  if (stopEvent_) stopEvent_->set();
  if (namedEventSetter_) namedEventSetter_->set();
  // The close request of a program without windows: SIGTERM. The target has not been
  // reaped while it reads as running, so its pid is still its own. procwarden's target, the
  // receiver host, then stops the receiver, which stores or counts what it holds before the
  // host ends; it is ended only when that takes too long.
  if (target_.valid() && target_.exitCode() == win32::kStillActive) kill(target_.pid(), SIGTERM);
  namedEvent_.reset();
  namedEventSetter_.reset();
  lock.unlock();
  const int graceMs = kind_ == ShellKind::Plain ? kStopGraceMs : kCloseGraceMs;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(graceMs);
  while (std::chrono::steady_clock::now() < deadline) {
    {
      std::lock_guard wait(targetMutex_);
      if (!target_.valid() || target_.exitCode() != win32::kStillActive) break;
    }
    std::this_thread::sleep_for(kStopPoll);
  }
  lock.lock();
  target_.terminate(0);
  lock.unlock();
  targetEnded_.notify_all();
}

}  // namespace cvd::services
