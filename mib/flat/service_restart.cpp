#include "mib/flat/service_restart.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "mib/compiler/compile_log.h"
#include "platform/service/service_manager.h"

namespace cvd::mib {

int MibPrompt::Show(void* owner, const std::string& text, const std::string& title,
                    unsigned int style) const {
  if (callback == nullptr) return (style & MP_PROMPT_YESNO) != 0 ? MP_PROMPT_IDNO : MP_PROMPT_IDOK;
  return callback(owner, text.c_str(), title.c_str(), style, context);
}

bool ControlServiceAndWait(const std::string& name, bool start) {
  using namespace cvd::service;
  using namespace std::chrono;
  ScHandle manager = OpenSCManager(kManagerAllAccess);
  if (!manager) return false;
  ScHandle service = OpenService(manager, name, kServiceStart | kServiceStop | kServiceQueryStatus);
  if (!service) return true;

  // The request may fail because the service is already where it should be; the status
  // read afterwards decides.
  ServiceStatus status;
  if (start) {
    StartService(service);
  } else {
    ControlService(service, kControlStop, status);
  }
  if (!QueryServiceStatus(service, status)) return false;

  const std::uint32_t pending = start ? kStartPending : kStopPending;
  auto lastProgress = steady_clock::now();
  std::uint32_t checkPoint = status.checkPoint;
  while (status.currentState == pending) {
    milliseconds step =
        std::clamp(milliseconds(status.waitHint / 10), milliseconds(1000), milliseconds(10000));
    std::this_thread::sleep_for(step);
    if (!QueryServiceStatus(service, status)) break;
    if (status.checkPoint > checkPoint) {
      checkPoint = status.checkPoint;
      lastProgress = steady_clock::now();
    } else if (steady_clock::now() - lastProgress > milliseconds(status.waitHint)) {
      break;
    }
  }
  return status.currentState == (start ? kRunning : kStopped);
}

void OfferServiceRestart(const MibPrompt& prompt, void* owner,
                         const ServiceControlFunction& control) {
  if (prompt.Show(owner, kRestartQuestion, kRestartTitle,
                  MP_PROMPT_YESNO | MP_PROMPT_ICONQUESTION) != MP_PROMPT_IDYES) {
    return;
  }
  for (const char* service : kDependentServices) {
    const char* failure = nullptr;
    if (!control(service, false)) {
      failure = kCouldNotStop;
    } else if (!control(service, true)) {
      failure = kCouldNotStart;
    }
    if (failure == nullptr) continue;
    prompt.Show(owner, FormatMessage(failure, {service}), kRestartFailedTitle,
                MP_PROMPT_OK | MP_PROMPT_ICONEXCLAMATION);
  }
}

}  // namespace cvd::mib
