// Timers that fire only when the test says so, found by name.
#pragma once

#include <string>
#include <vector>

#include "ui/timers.h"

namespace cvd::ui::testing {

// The timers it makes must not outlive it.
class ManualTimers : public Timers {
 public:
  std::unique_ptr<Timer> create(std::string name) override;

  // Runs the handler of every running timer of that name, once. Firing a name with no
  // running timer fails the test (it would never fire in the program either).
  void fire(const std::string& name);
  // True when some live timer of that name is enabled with an interval above 0.
  bool isRunning(const std::string& name) const;
  // The most recently created live timer of that name, or nullptr.
  Timer* find(const std::string& name) const;

 private:
  class ManualTimer;
  std::vector<ManualTimer*> live_;
};

}  // namespace cvd::ui::testing
