// Timers on the Qt event loop of the calling thread: what programs hand their windows.
#pragma once

#include "ui/timers.h"

namespace cvd::ui {

class QtTimers : public Timers {
 public:
  std::unique_ptr<Timer> create(std::string name) override;
};

}  // namespace cvd::ui
