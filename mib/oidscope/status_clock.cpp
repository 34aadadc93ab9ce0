/*
 * Formats the clock's local time into two texts and compares them with the last ones, so ticks
 * within the same minute report no change.
 */
#include "mib/oidscope/status_clock.h"

namespace cvd::oidscope {

namespace {

std::string Format(const std::tm& local, const char* format) {
  char text[32] = {};
  std::strftime(text, sizeof text, format, &local);
  return text;
}

}  // namespace

ClockTexts StatusClockTexts(const std::tm& local) {
  return {Format(local, "%m/%d/%Y"), Format(local, "%H:%M")};
}

// The first read happens here, so texts() is filled before any tick. read() uses clock_, which
// must therefore stay declared before texts_.
StatusClock::StatusClock(const ui::Clock& clock) : clock_(clock), texts_(read()) {}

ClockTexts StatusClock::read() const {
  std::time_t now = std::chrono::system_clock::to_time_t(clock_.now());
  std::tm local{};
  localtime_r(&now, &local);
  return StatusClockTexts(local);
}

bool StatusClock::tick() {
  ClockTexts now = read();
  if (now == texts_) return false;
  texts_ = std::move(now);
  return true;
}

}  // namespace cvd::oidscope
