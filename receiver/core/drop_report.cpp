#include "receiver/core/drop_report.h"

namespace cvd::receiver {

void DropReport::add(std::uint64_t count) {
  std::unique_lock lock(mutex_);
  untold_ += count;
  total_ += count;
  const auto now = std::chrono::steady_clock::now();
  if (told_ && now - lastLine_ < interval_) return;
  lastLine_ = now;
  told_ = true;
  writeLocked(lock);
}

void DropReport::flush() {
  std::unique_lock lock(mutex_);
  if (untold_ > 0) writeLocked(lock);
}

std::uint64_t DropReport::total() const {
  std::lock_guard lock(mutex_);
  return total_;
}

void DropReport::writeLocked(std::unique_lock<std::mutex>& lock) {
  const unsigned long long count = untold_;
  untold_ = 0;
  lock.unlock();
  // Written outside the lock: in a storm the producers must not wait for the log file.
  log_.write(LogWhen::Always, tag_, line_, StringPrintf(format_.c_str(), count));
}

}  // namespace cvd::receiver
