// What a service program calls, as on Windows: StartServiceCtrlDispatcher from its main
// thread, which runs the service's main routine on a thread of its own and delivers the
// manager's controls to the handler that routine registered, on the dispatcher's thread.
// The dispatcher returns once the service has reported itself stopped and its main
// routine has returned.
//
// A program that the manager did not start (run from a shell, say) cannot connect:
// StartServiceCtrlDispatcher then fails at once with kErrorFailedServiceControllerConnect.
// Failures leave their Win32 number in win32::GetLastError().
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/service/service_types.h"
#include "platform/win32/win32_errors.h"

namespace cvd::service {

// args[0] is the service's name, then the arguments given to StartService.
using ServiceMainFunction = std::function<void(const std::vector<std::string>& args)>;
using HandlerFunction = std::function<void(std::uint32_t control)>;
// 0 is no handle.
using StatusHandle = std::uintptr_t;

// The service of this process (one per process: own-process services).
bool StartServiceCtrlDispatcher(const ServiceMainFunction& serviceMain);
// Registers the control handler; the name is not checked for an own-process service.
StatusHandle RegisterServiceCtrlHandler(std::string_view serviceName, HandlerFunction handler);
// Publishes the status where the manager reads it. Reporting kStopped ends the dispatcher.
bool SetServiceStatus(StatusHandle handle, const ServiceStatus& status);

}  // namespace cvd::service
