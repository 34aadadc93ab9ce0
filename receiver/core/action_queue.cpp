/*
 * Passes items from producers to one consumer and takes used items back for refilling. One mutex
 * guards both the waiting and the spent items, while the count, the refusals and the accepting
 * flag are atomics readable without it. An item's ownership moves with its unique_ptr, and a
 * refused item stays with its producer.
 */
#include "receiver/core/action_queue.h"

namespace cvd::receiver {

bool ActionQueue::put(std::unique_ptr<ActionItem>& item) {
  if (!accepting_.load()) {
    refuse(1);
    return false;
  }
  bool full = false;
  bool wasEmpty = false;
  // Two, so that the given-back items beyond those kept shrink faster than puts can add to
  // them; freed on leaving, outside the lock.
  std::unique_ptr<ActionItem> spent[2];
  {
    std::lock_guard lock(mutex_);
    for (auto& one : spent) {
      if (spent_.size() <= kKeptItems) break;
      one = std::move(spent_.back());
      spent_.pop_back();
    }
    // Decided under the lock, since the count behind full() may be out of date by now.
    full = items_.size() >= bound_;
    wasEmpty = items_.empty();
    if (!full) {
      items_.push_back(std::move(item));
      count_.store(items_.size(), std::memory_order_relaxed);
    }
  }
  if (full) {
    refuse(1);
    return false;
  }
  // The one consumer waits only while the queue is empty: a run of items costs it one
  // wake-up, not one per item.
  if (wasEmpty) ready_.notify_one();
  return true;
}

bool ActionQueue::waitLocked(std::unique_lock<std::mutex>& lock, std::chrono::milliseconds wait) {
  // The predicate also covers a wake() that came before the wait began: `woken_` is still set, so
  // the wait ends at once.
  ready_.wait_for(lock, wait, [this] { return !items_.empty() || woken_; });
  woken_ = false;
  return !items_.empty();
}

bool ActionQueue::waitForItems(std::chrono::milliseconds wait) {
  std::unique_lock lock(mutex_);
  return waitLocked(lock, wait);
}

std::unique_ptr<ActionItem> ActionQueue::take(std::chrono::milliseconds wait) {
  std::unique_lock lock(mutex_);
  if (!waitLocked(lock, wait)) return nullptr;
  std::unique_ptr<ActionItem> item = std::move(items_.front());
  items_.pop_front();
  count_.store(items_.size(), std::memory_order_relaxed);
  return item;
}

void ActionQueue::takeWaiting(std::vector<std::unique_ptr<ActionItem>>& items, std::size_t most) {
  std::lock_guard lock(mutex_);
  for (; most > 0 && !items_.empty(); --most) {
    items.push_back(std::move(items_.front()));
    items_.pop_front();
  }
  count_.store(items_.size(), std::memory_order_relaxed);
}

void ActionQueue::giveBack(std::vector<std::unique_ptr<ActionItem>>& items) {
  {
    std::lock_guard lock(mutex_);
    for (auto& item : items)
      if (item) spent_.push_back(std::move(item));
  }
  // Drops the moved-from and null pointers left in the vector.
  items.clear();
}

void ActionQueue::reuse(std::vector<std::unique_ptr<ActionItem>>& items, std::size_t most) {
  // Avoids the lock when the caller already holds enough.
  if (items.size() >= most) return;
  std::lock_guard lock(mutex_);
  while (items.size() < most && !spent_.empty()) {
    // Only the pointer moves, so the item still holds whatever its last user left in it.
    items.push_back(std::move(spent_.back()));
    spent_.pop_back();
  }
}

// Items already waiting stay in the queue and can still be taken.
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
