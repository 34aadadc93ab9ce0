/*
 * Restarts the services that depend on the saved store, if the user agrees. OfferServiceRestart
 * asks through MibPrompt, then uses the control function it is given to stop and start the
 * services one after another. ControlServiceAndWait is such a function: it drives the machine's
 * service manager and blocks until the wait ends.
 */
#include "mib/flat/service_restart.h"

#include <chrono>

#include "mib/compiler/compile_log.h"
#include "platform/service/service_manager.h"
#include "platform/service/service_wait.h"

namespace cvd::mib {

int MibPrompt::Show(void* owner, const std::string& text, const std::string& title,
                    unsigned int style) const {
  // Without a callback, OfferServiceRestart therefore reads No and touches no service.
  if (callback == nullptr) return (style & MP_PROMPT_YESNO) != 0 ? MP_PROMPT_IDNO : MP_PROMPT_IDOK;
  return callback(owner, text.c_str(), title.c_str(), style, context);
}

bool ControlServiceAndWait(const std::string& name, bool start) {
  using namespace cvd::service;
  ScHandle manager = OpenSCManager(kManagerAllAccess);
  if (!manager) return false;
  ScHandle service = OpenService(manager, name, kServiceStart | kServiceStop | kServiceQueryStatus);
  // True for both the stop and the start, so a service that is not installed causes no failure
  // message.
  if (!service) return true;
  // The user waits as long as the service keeps making progress: only its wait hints end
  // the wait.
  constexpr auto kNoBound = std::chrono::milliseconds::max();
  return start ? StartAndWait(service, kNoBound) : StopAndWait(service, kNoBound);
}

void OfferServiceRestart(const MibPrompt& prompt, void* owner,
                         const ServiceControlFunction& control) {
  if (prompt.Show(owner, kRestartQuestion, kRestartTitle,
                  MP_PROMPT_YESNO | MP_PROMPT_ICONQUESTION) != MP_PROMPT_IDYES) {
    return;
  }
  for (const char* service : kDependentServices) {
    const char* failure = nullptr;
    // A failed stop skips this service's start, but the loop still goes on to the next service.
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
