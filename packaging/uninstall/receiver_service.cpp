/*
 * Stops the receiver service, waits until it reports stopped and then deletes it, giving an empty
 * string on success or a sentence for the user on failure. Each step depends on the one before it,
 * and the last error is read right after a failing call, before another call can replace it.
 */
#include "packaging/uninstall/receiver_service.h"

#include <pwd.h>
#include <sys/stat.h>

#include <chrono>
#include <thread>

#include "libs/insthooks/service_helpers.h"
#include "platform/admin/admin.h"
#include "platform/registry/registry.h"
#include "platform/service/run_state.h"
#include "platform/service/service_manager.h"

namespace cvd::packaging {

namespace {

namespace svc = cvd::service;
using namespace std::chrono_literals;

// Bounds the retries of the stop request and the wait for the stopped state separately, so
// together they can take about a minute.
constexpr auto kStopBound = 30s;

std::string Why(const char* what, long code) {
  return std::string(what) + " the receiver service " + insthooks::kReceiverService + ": " +
         win32::ErrorMessage(code);
}

// The account that started the service: its run state is that account's.
std::string StartedBy() {
  // An empty result means the folder could not be examined; an owner without an account entry is
  // given by number.
  svc::RunFolder folder(reg::Registry::DefaultRoot(), insthooks::kReceiverService);
  struct stat info {};
  if (stat(folder.path().c_str(), &info) != 0) return {};
  const passwd* owner = getpwuid(info.st_uid);
  return owner != nullptr ? owner->pw_name : std::to_string(info.st_uid);
}

}  // namespace

std::string StopAndDeleteReceiver() {
  svc::ScHandle manager = svc::OpenSCManager(svc::kManagerAllAccess);
  if (!manager) {
    long code = win32::GetLastError();
    std::string why = Why("cannot stop and delete", code);
    if (code == win32::kErrorAccessDenied)
      why += " Only root and members of group " + admin::AdminGroupName() + " may.";
    return why;
  }
  // The delete right is asked for together with the stop right, so a refusal here ends the run
  // while the service is still untouched.
  svc::ScHandle receiver =
      svc::OpenService(manager, insthooks::kReceiverService,
                       svc::kServiceStop | svc::kDelete | svc::kServiceQueryStatus);
  if (!receiver) {
    long code = win32::GetLastError();
    // A service that does not exist counts as done, so a repeated run succeeds.
    return code == win32::kErrorServiceDoesNotExist ? std::string()
                                                    : Why("cannot stop and delete", code);
  }
  svc::ServiceStatus status;
  if (!svc::QueryServiceStatus(receiver, status)) return Why("cannot ask", win32::GetLastError());
  if (status.currentState != svc::kStopped) {
    // A receiver that is still starting takes the stop once it runs.
    const auto deadline = std::chrono::steady_clock::now() + kStopBound;
    // Only a refusal to accept controls is tried again, every 100 ms until the deadline. A service
    // found not active leaves the loop, and any other error returns at once.
    while (!svc::ControlService(receiver, svc::kControlStop, status)) {
      long code = win32::GetLastError();
      if (code == win32::kErrorServiceNotActive) break;
      if (code != win32::kErrorServiceCannotAcceptCtrl ||
          std::chrono::steady_clock::now() >= deadline) {
        std::string why = Why("cannot stop", code);
        std::string owner = StartedBy();
        if (code == win32::kErrorAccessDenied && !owner.empty()) {
          why += " It was started by " + owner + ", and only " +
                 (owner == "root" ? std::string("root") : owner + " and root") + " can stop it.";
        }
        return why;
      }
      std::this_thread::sleep_for(100ms);
    }
    if (!svc::WaitForServiceState(receiver, svc::kStopped, kStopBound, status))
      return Why("cannot stop", win32::GetLastError());
  }
  if (!svc::DeleteService(receiver)) {
    return Why("cannot delete", win32::GetLastError()) +
           " The receiver is stopped; kxsc start KxReceiver starts it again.";
  }
  return {};
}

}  // namespace cvd::packaging
