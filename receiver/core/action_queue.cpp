#include "action_queue.h"

namespace cvd::receiver {

bool ActionQueue::put(std::unique_ptr<ActionItem>& item) {
  if (!accepting_.load()) {
    log_.write(LogWhen::Always, kTagEvtAction, 120,
               "QwacPutTrap()...Action thread not inited yet.\n");
    return false;
  }
  {
    std::lock_guard lock(mutex_);
    if (items_.size() >= bound_) {
      log_.write(LogWhen::Always, kTagEvtAction, 126, "QwacPutTrap()....size overrun\n");
      return false;
    }
    items_.push_back(std::move(item));
  }
  ready_.notify_one();
  return true;
}

std::unique_ptr<ActionItem> ActionQueue::take(std::chrono::milliseconds wait) {
  std::unique_lock lock(mutex_);
  ready_.wait_for(lock, wait, [this] { return !items_.empty() || woken_; });
  woken_ = false;
  if (items_.empty()) return nullptr;
  std::unique_ptr<ActionItem> item = std::move(items_.front());
  items_.pop_front();
  return item;
}

void ActionQueue::setAccepting(bool accepting) { accepting_.store(accepting); }

void ActionQueue::wake() {
  {
    std::lock_guard lock(mutex_);
    woken_ = true;
  }
  ready_.notify_all();
}

std::size_t ActionQueue::size() const {
  std::lock_guard lock(mutex_);
  return items_.size();
}

}  // namespace cvd::receiver
