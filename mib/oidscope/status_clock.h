// The date and the time of the status bar's two right-hand panels, free of any window: the
// window's clock timer asks once a second whether the shown texts are still right.
#pragma once

#include <chrono>
#include <ctime>
#include <string>

#include "ui/clock.h"

namespace cvd::oidscope {

// The timer that keeps the panels current, and how often it looks at the clock: often
// enough that the minute shown is never late by more than a second.
inline constexpr const char* kClockTimer = "tmrStatusClock";
inline constexpr std::chrono::milliseconds kClockInterval{1000};

struct ClockTexts {
  std::string date;  // "12/31/2026"
  std::string time;  // "23:59"
  bool operator==(const ClockTexts&) const = default;
};

// The panels' texts for a local time.
ClockTexts StatusClockTexts(const std::tm& local);

class StatusClock {
 public:
  explicit StatusClock(const ui::Clock& clock);

  const ClockTexts& texts() const { return texts_; }
  // Reads the clock; true when the date or the time shown has to change.
  bool tick();

 private:
  ClockTexts read() const;

  const ui::Clock& clock_;
  ClockTexts texts_;
};

}  // namespace cvd::oidscope
