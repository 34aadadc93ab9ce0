// The time-zone bias of this machine as Windows reports it.
#pragma once

#include <cstdint>

namespace cvd {

// UTC minus local standard time, in seconds (west of Greenwich is positive). Daylight saving
// is never applied: consoles show a time as UTC minus this bias all year round. The zone is
// the process's (TZ, else /etc/localtime), read afresh on every call.
std::int32_t GetTimeZoneBiasSeconds();

}  // namespace cvd
