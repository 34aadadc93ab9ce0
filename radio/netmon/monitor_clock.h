// The network monitor's clock: the time of day its records carry and the sleep between poll
// cycles. Tests put a clock of their own in its place.
#pragma once

#include <ctime>

namespace cvd::radio {

class MonitorClock {
 public:
  virtual ~MonitorClock() = default;
  virtual std::time_t Now() const { return std::time(nullptr); }
  virtual void Sleep(unsigned seconds);
};

}  // namespace cvd::radio
