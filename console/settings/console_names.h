// Names the trap console shares with the receiver and the other consoles.
#pragma once

#include "platform/registry/product_keys.h"

namespace cvd::console {

// The title of every console message box that names no title of its own.
inline constexpr const char* kProgramTitle = "Kestrion";
// The trap manager's machine-wide settings (HKEY_LOCAL_MACHINE).
using reg::kManagerKey;
// The service that runs the trap receiver.
inline constexpr const char* kReceiverServiceName = "KxReceiver";

}  // namespace cvd::console
