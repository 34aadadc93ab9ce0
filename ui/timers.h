// Named timers of the windows (tmrCheckTraps, tmrResolve, ...). A timer calls its handler
// every interval while it is enabled. Programs get timers that run on the event loop
// (widgets/qt_timers.h); tests get timers that fire only when the test fires them by name.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace cvd::ui {

class Timer {
 public:
  explicit Timer(std::string name) : name_(std::move(name)) {}
  virtual ~Timer() = default;
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

  const std::string& name() const { return name_; }
  std::chrono::milliseconds interval() const { return interval_; }
  bool isEnabled() const { return enabled_; }

  // An interval of 0 keeps the timer from firing, whatever its enabled state.
  void setInterval(std::chrono::milliseconds interval);
  void setEnabled(bool enabled);
  void onTimeout(std::function<void()> handler) { handler_ = std::move(handler); }

  // True when the timer would fire now: enabled with an interval above 0.
  bool isRunning() const { return enabled_ && interval_.count() > 0; }
  // Runs the handler once (what the event loop does at each interval).
  void fire();

 protected:
  // Called after the interval or the enabled state changed.
  virtual void changed() {}

 private:
  std::string name_;
  std::chrono::milliseconds interval_{0};
  bool enabled_ = false;
  std::function<void()> handler_;
};

class Timers {
 public:
  virtual ~Timers() = default;
  // A new timer, disabled, with interval 0.
  virtual std::unique_ptr<Timer> create(std::string name) = 0;
};

}  // namespace cvd::ui
