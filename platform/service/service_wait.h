// Stopping, starting and restarting a service and waiting for it, the way Windows' own tools
// wait for a service: while it reports a pending state, poll at a tenth of its wait hint (at
// least 1 s, at most 10 s), take a grown check-point as progress, and give up once there has
// been no progress for longer than the wait hint. The caller's bound ends the wait too, so a
// service that keeps reporting progress without ever finishing cannot hold the caller; a
// service that gives no wait hint (0) is waited for up to that bound, looked at after 2 ms
// and then at doubling steps up to 100 ms.
//
// The handles need query-status access besides the right to stop or start.
#pragma once

#include <chrono>
#include <cstdint>

#include "platform/service/service_manager.h"

namespace cvd::service {

// Waits while the service reads `pending` (kStopPending, kStartPending), at most `bound`;
// milliseconds::max() leaves only the rule of the wait hint. `status` holds the last status
// read (a failed read ends the wait); false when not even the first read succeeded.
bool WaitWhilePending(const ScHandle& service, std::uint32_t pending,
                      std::chrono::milliseconds bound, ServiceStatus& status);

// Sends the stop control, whose result does not matter (a service that is not running
// refuses it), and waits while the service stops. True when it then reads stopped.
bool StopAndWait(const ScHandle& service, std::chrono::milliseconds bound);

// Starts the service, whatever that request gives (one already running refuses it), and
// waits while it starts. True when it then reads running.
bool StartAndWait(const ScHandle& service, std::chrono::milliseconds bound);

// Stops the service and waits for the stop (StopAndWait), then starts it without waiting for
// it to run. The result is the start's: a service that has not stopped within `stopBound`
// still runs and refuses the start, and one that was not running is simply started.
bool Restart(const ScHandle& service, std::chrono::milliseconds stopBound);

}  // namespace cvd::service
