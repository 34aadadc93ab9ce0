// After the store file is saved, the services that read it have to be restarted before they
// see the new modules: the library offers that through the window's prompt.
#pragma once

#include <functional>
#include <string>

#include "mib/flat/mib_prompt.h"

namespace cvd::mib {

// The prompt that the window registered. Without a callback a question reads No and a
// message is not shown.
struct MibPrompt {
  MpEiPromptCallback callback = nullptr;
  void* context = nullptr;

  int Show(void* owner, const std::string& text, const std::string& title,
           unsigned int style) const;
};

// The services that read the store file, in the order they are restarted: the trap receiver,
// then the change-tracking product's SNMP service.
inline constexpr const char* kDependentServices[] = {"KxReceiver", "YqSnmp"};

inline constexpr char kRestartTitle[] = "Restart Services";
inline constexpr char kRestartQuestion[] =
    "Dependent services need to be restarted for MIBs to be applied.\nDo you want to do this now?";
inline constexpr char kRestartFailedTitle[] = "Restart Service";
inline constexpr char kCouldNotStop[] =
    "Could not stop service '%s'. Please restart it manually for MIBs to be applied.";
inline constexpr char kCouldNotStart[] =
    "Could not start service '%s'. Please start it manually for MIBs to be applied.";

// Stops (start false) or starts one service and waits for it; true when it reached that state.
using ServiceControlFunction = std::function<bool(const std::string& service, bool start)>;

// ServiceControlFunction over this machine's service manager. A service that cannot be opened
// (not installed) counts as done; a manager that cannot be opened as a failure. While the
// service reports the pending state it polls at a tenth of its wait hint (1 s to 10 s) and
// gives up when its check-point has not moved for longer than the wait hint.
bool ControlServiceAndWait(const std::string& service, bool start);

// Asks whether the dependent services are to be restarted; on Yes stops and starts each in
// turn, telling the user of each one that could not be stopped (it is then not started) or
// started.
void OfferServiceRestart(const MibPrompt& prompt, void* owner,
                         const ServiceControlFunction& control);

}  // namespace cvd::mib
