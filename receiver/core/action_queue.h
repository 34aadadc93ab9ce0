// The bounded queue between the producers (trap and syslog threads) and the database action
// thread. Items are refused while no consumer takes them (before the database action thread
// starts, after it stopped) and beyond 10000 waiting items. The queue counts its refusals;
// the producer that had to drop the item tells it, in its rate-limited line ("Dropped
// Trap...no buffers"), so that each loss is written once and a storm costs no line per item.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "receiver/core/trap_records.h"

namespace cvd::receiver {

inline constexpr std::size_t kActionQueueBound = 10000;
// Given-back items kept for reuse: a few of the database thread's runs.
inline constexpr std::size_t kKeptItems = 2048;

class ActionQueue {
 public:
  explicit ActionQueue(std::size_t bound = kActionQueueBound) : bound_(bound) {}

  // Appends the item; false (the item stays with the caller) when the consumer does not run
  // or the queue is full.
  bool put(std::unique_ptr<ActionItem>& item);
  // The oldest item, waiting up to `wait`; null when none came or the queue was woken.
  std::unique_ptr<ActionItem> take(std::chrono::milliseconds wait);
  // Waits up to `wait` for an item, without taking it; false when none came or the queue was
  // woken.
  bool waitForItems(std::chrono::milliseconds wait);
  // Moves up to `most` of the items already waiting, oldest first, to the end of `items`.
  void takeWaiting(std::vector<std::unique_ptr<ActionItem>>& items, std::size_t most);
  // The consumer hands back the items it is done with (null ones are skipped; `items` ends
  // empty), for a producer to fill again (reuse). Kept beyond kKeptItems, each put frees two
  // of them on the producer's thread: the allocator serves a thread far faster from what it
  // freed itself, and a producer that does not reuse items (syslog) leaves them to be freed.
  void giveBack(std::vector<std::unique_ptr<ActionItem>>& items);
  // Moves given-back items to `items` until it holds `most` or none are left: a producer takes
  // what a run of its traps needs under one lock, and fills them in place.
  void reuse(std::vector<std::unique_ptr<ActionItem>>& items, std::size_t most);

  // The consumer accepts items from now on (true) or no longer (false).
  void setAccepting(bool accepting);
  bool accepting() const { return accepting_.load(); }
  // Ends the consumer's current wait.
  void wake();
  std::size_t size() const;
  // True when a put would be refused for want of room; read without the lock, so that a
  // producer in a storm can drop an item before it spends anything on it.
  bool full() const { return count_.load(std::memory_order_relaxed) >= bound_; }
  // Counts items that a producer dropped because full() said the queue had no room, as if
  // put had refused them.
  void refuse(std::uint64_t count) { refused_.fetch_add(count, std::memory_order_relaxed); }
  // Everything refused so far, for want of room or because the consumer did not run.
  std::uint64_t refusedTotal() const { return refused_.load(std::memory_order_relaxed); }

 private:
  // Waits under `lock` as take() does; true when an item waits.
  bool waitLocked(std::unique_lock<std::mutex>& lock, std::chrono::milliseconds wait);

  const std::size_t bound_;
  std::atomic<std::uint64_t> refused_{0};
  mutable std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::unique_ptr<ActionItem>> items_;
  std::vector<std::unique_ptr<ActionItem>> spent_;  // given back, for reuse
  std::atomic<std::size_t> count_{0};               // items_.size(), kept beside it under the lock
  std::atomic<bool> accepting_{false};
  bool woken_ = false;
};

}  // namespace cvd::receiver
