// The feed's queue: records from the oldest to the newest, appended by the polling thread
// and taken one at a time by the console, under one lock that also covers the pool.
#pragma once

#include <cstddef>
#include <mutex>
#include <optional>

#include "libs/eventfeed/event_record.h"
#include "libs/eventfeed/record_pool.h"

namespace cvd::eventfeed {

class EventQueue {
 public:
  explicit EventQueue(std::size_t poolSlots = kPoolSlots);
  ~EventQueue();
  EventQueue(const EventQueue&) = delete;
  EventQueue& operator=(const EventQueue&) = delete;

  bool hasPoolBlock() const { return pool_.hasBlock(); }

  // Appends a copy of `event` at the tail.
  void append(const EventRecord& event);
  // Removes the oldest record and gives back a copy of it; nothing when the queue is empty.
  std::optional<EventRecord> takeOldest();
  std::size_t size() const;

  // Pool figures, for tests.
  std::size_t slotsInUse() const;
  std::size_t looseRecords() const;

 private:
  mutable std::mutex mutex_;
  RecordPool pool_;
  EventRecord* head_ = nullptr;
  EventRecord* tail_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace cvd::eventfeed
