/*
 * Runs the service's side of the control protocol inside its own process.
 * StartServiceCtrlDispatcher publishes start pending, runs the service's main function on a second
 * thread and stays in a loop that hands numbers from the control FIFO to the registered handler.
 * RegisterServiceCtrlHandler and SetServiceStatus work on the same shared Dispatcher, and a
 * handler can be registered only once the dispatcher has set its folder. Reporting stopped wakes
 * the loop, which then waits for the main thread and returns.
 */
#include "platform/service/service_dispatcher.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/process/process.h"
#include "platform/registry/registry.h"
#include "platform/service/run_state.h"

namespace cvd::service {
namespace {

using win32::SetLastError;

constexpr StatusHandle kTheStatusHandle = 1;

// The dispatcher of this process. Its status and counters are written under the mutex; the
// handler is called without it, so the handler may report status itself.
struct Dispatcher {
  std::mutex mutex;
  std::optional<RunFolder> folder;
  ReportedStatus reported;
  HandlerFunction handler;
  bool stopped = false;
  int wake = -1;  // eventfd: the service reported stopped

  // Call it with the mutex held. It fails as long as no folder is set.
  bool publish() { return folder && folder->writeStatus(reported); }
};

Dispatcher& TheDispatcher() {
  static Dispatcher dispatcher;
  return dispatcher;
}

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

bool StartServiceCtrlDispatcher(const ServiceMainFunction& serviceMain) {
  const char* name = std::getenv(kServiceNameVariable);
  if (!name || !*name) return SetLastError(win32::kErrorFailedServiceControllerConnect), false;
  Dispatcher& d = TheDispatcher();
  RunFolder folder(reg::Registry::DefaultRoot(), name);
  // Read and write, so the FIFO never reads as closed between two managers' controls.
  FileDescriptor control(folder.openControl(O_RDWR | O_NONBLOCK));
  FileDescriptor wake(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (control.get() < 0 || wake.get() < 0)
    return SetLastError(win32::kErrorFailedServiceControllerConnect), false;
  std::vector<std::string> args = folder.readArguments();
  // The service's main function thus gets at least one argument, its own name when none were
  // stored.
  if (args.empty()) args.push_back(name);
  {
    std::lock_guard lock(d.mutex);
    d.folder = folder;
    d.wake = wake.get();
    d.stopped = false;
    d.reported = {};
    // CurrentStatus accepts a report only if this identity equals the one in the launch record.
    d.reported.process = process::IdentityOf(getpid());
    d.reported.status.currentState = kStartPending;
    // Published before the main thread starts, so this first report cannot overwrite one made by
    // the service itself.
    if (!d.publish()) return SetLastError(win32::kErrorFailedServiceControllerConnect), false;
  }

  // The captured references stay valid because the thread is joined before this function returns.
  std::thread mainThread([&] { serviceMain(args); });
  for (;;) {
    pollfd fds[2] = {{control.get(), POLLIN, 0}, {wake.get(), POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fds[1].revents & POLLIN) {
      std::lock_guard lock(d.mutex);
      // Looked at before the FIFO, so controls still waiting when the service has stopped are not
      // handled.
      if (d.stopped) break;
    }
    if (!(fds[0].revents & POLLIN)) continue;
    std::uint32_t controls[16];
    ssize_t n = read(control.get(), controls, sizeof controls);
    // The division is signed on purpose: a failed read gives -1 / 4 = 0 and no round, where an
    // unsigned one would give a huge count. Ten bytes give two controls.
    for (ssize_t i = 0; i < n / ssize_t(sizeof controls[0]); ++i) {
      HandlerFunction handler;
      {
        std::lock_guard lock(d.mutex);
        handler = d.handler;
      }
      if (handler) handler(controls[i]);
      std::lock_guard lock(d.mutex);
      // Counted only after the handler has returned, and also when no handler is registered.
      ++d.reported.controlsHandled;
      d.publish();
    }
  }
  // Reporting stopped is not enough to get past this line; the service's main function must return
  // too.
  mainThread.join();
  std::lock_guard lock(d.mutex);
  // The descriptor closes when this function returns, so a later status report must not write to
  // it.
  d.wake = -1;
  d.handler = nullptr;
  SetLastError(win32::kErrorSuccess);
  return true;
}

StatusHandle RegisterServiceCtrlHandler(std::string_view, HandlerFunction handler) {
  Dispatcher& d = TheDispatcher();
  std::lock_guard lock(d.mutex);
  if (!d.folder) return SetLastError(win32::kErrorFailedServiceControllerConnect), 0;
  d.handler = std::move(handler);
  SetLastError(win32::kErrorSuccess);
  return kTheStatusHandle;
}

bool SetServiceStatus(StatusHandle handle, const ServiceStatus& status) {
  if (handle != kTheStatusHandle) return SetLastError(win32::kErrorInvalidHandle), false;
  Dispatcher& d = TheDispatcher();
  std::lock_guard lock(d.mutex);
  // Relies on the states being numbered without gaps from kStopped to kPaused. A refused state
  // leaves the last report unchanged.
  if (status.currentState < kStopped || status.currentState > kPaused)
    return SetLastError(win32::kErrorInvalidParameter), false;
  d.reported.status = status;
  // The report is written before the dispatcher is woken: if the process could end first, its
  // service would read as aborted instead of stopped.
  if (!d.publish()) return SetLastError(win32::kErrorAccessDenied), false;
  if (status.currentState == kStopped && !d.stopped) {
    d.stopped = true;
    std::uint64_t one = 1;
    if (d.wake >= 0 && write(d.wake, &one, sizeof one) < 0) {
      // The eventfd cannot overflow with one write; nothing else to do.
    }
  }
  SetLastError(win32::kErrorSuccess);
  return true;
}

}  // namespace cvd::service
