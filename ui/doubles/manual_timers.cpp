/*
 * Keeps a list of the live timers, which each timer joins when it is built and leaves when it is
 * destroyed. Firing and searching go through that list by name, so a test needs no pointer to the
 * timers that the code under test owns.
 */
#include "ui/doubles/manual_timers.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace cvd::ui::testing {

class ManualTimers::ManualTimer : public Timer {
 public:
  ManualTimer(std::string name, std::vector<ManualTimer*>& live)
      : Timer(std::move(name)), live_(live) {
    live_.push_back(this);
  }
  // The list holds bare pointers, so a timer must take itself out before it is gone.
  ~ManualTimer() override { live_.erase(std::find(live_.begin(), live_.end(), this)); }

 private:
  std::vector<ManualTimer*>& live_;
};

std::unique_ptr<Timer> ManualTimers::create(std::string name) {
  return std::make_unique<ManualTimer>(std::move(name), live_);
}

void ManualTimers::fire(const std::string& name) {
  // A handler may create or destroy timers: fire from a copy, skipping the ones gone since.
  std::vector<ManualTimer*> due;
  for (ManualTimer* timer : live_)
    if (timer->name() == name && timer->isRunning()) due.push_back(timer);
  // Records a failure without ending the test; the loop below then has nothing to do.
  if (due.empty()) ADD_FAILURE() << "no running timer named " << name;
  for (ManualTimer* timer : due)
    if (std::find(live_.begin(), live_.end(), timer) != live_.end()) timer->fire();
}

bool ManualTimers::isRunning(const std::string& name) const {
  return std::any_of(live_.begin(), live_.end(),
                     [&](ManualTimer* t) { return t->name() == name && t->isRunning(); });
}

Timer* ManualTimers::find(const std::string& name) const {
  // New timers are added at the back, so the search starts there.
  for (auto it = live_.rbegin(); it != live_.rend(); ++it)
    if ((*it)->name() == name) return *it;
  return nullptr;
}

}  // namespace cvd::ui::testing
