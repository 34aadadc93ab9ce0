// A clock that stands still until the test moves it; sleeping moves it at once.
#pragma once

#include "ui/clock.h"

namespace cvd::ui::testing {

class ManualClock : public Clock {
 public:
  explicit ManualClock(
      std::chrono::system_clock::time_point start = std::chrono::system_clock::time_point(
          std::chrono::seconds(1767225600)))  // 2026-01-01 00:00:00 UTC
      : now_(start) {}

  std::chrono::system_clock::time_point now() const override { return now_; }
  void sleep(std::chrono::milliseconds duration) override {
    now_ += duration;
    slept_ += duration;
  }
  void advance(std::chrono::milliseconds duration) { now_ += duration; }
  // All the time the code under test spent in sleep().
  std::chrono::milliseconds slept() const { return slept_; }

 private:
  std::chrono::system_clock::time_point now_;
  std::chrono::milliseconds slept_{0};
};

}  // namespace cvd::ui::testing
