/*
 * Repeats work_ on its own thread, sleeping until the time it returned or until the destructor
 * sets stopping_.
 */
#include "receiver/core/periodic_thread.h"

namespace cvd::receiver {

PeriodicThread::PeriodicThread(std::function<TimePoint()> work)
    : work_(std::move(work)), thread_([this] { run(); }) {}

PeriodicThread::~PeriodicThread() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void PeriodicThread::run() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    // Unlocked, so the destructor can set stopping_ while work_ runs.
    lock.unlock();
    const TimePoint next = work_();
    lock.lock();
    changed_.wait_until(lock, next, [this] { return stopping_; });
  }
}

}  // namespace cvd::receiver
