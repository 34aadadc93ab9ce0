// The set-up programs' helpers for the receiver service KxReceiver: check, stop and remove,
// restart. The fixed waits go through `sleep`, which tests replace.
#pragma once

#include <chrono>
#include <functional>
#include <string_view>

namespace cvd::insthooks {

inline constexpr const char* kReceiverService = "KxReceiver";

using Sleep = std::function<void(std::chrono::milliseconds)>;
// The real wait.
void SleepFor(std::chrono::milliseconds period);

// 1 when the manager opens for connecting, creating services, generic write and execute.
int CheckSCManager();
// 1 when KxReceiver opens with start access.
int CheckReceiverService();
// 0 when the service does not open; its state plus one (2 stopped ... 5 running, 8 paused);
// 1 when its status cannot be read.
int CheckServiceStatus(std::string_view service);
// Sends stop, waits 5 s, deletes the service: 0, or the Win32 error of the failed delete.
long StopAndRemoveService(std::string_view service, const Sleep& sleep = SleepFor);
// Sends KxReceiver stop, waits while it stops (at most 2 s), starts it, waits 2 s. Always 0.
int StartReceiverService(const Sleep& sleep = SleepFor);

}  // namespace cvd::insthooks
