// A thread that does a piece of work now and then for as long as the object lives: the work
// runs at once and then says when it wants to run next. Destroying the object ends the wait
// and joins the thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace cvd::receiver {

class PeriodicThread {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;

  explicit PeriodicThread(std::function<TimePoint()> work);
  ~PeriodicThread();
  PeriodicThread(const PeriodicThread&) = delete;
  PeriodicThread& operator=(const PeriodicThread&) = delete;

 private:
  void run();

  const std::function<TimePoint()> work_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace cvd::receiver
