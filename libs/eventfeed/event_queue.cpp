/*
 * Keeps a singly linked list of pool records: appending copies the event into a taken record at
 * the tail, taking copies the head out and gives its record back.
 */
#include "libs/eventfeed/event_queue.h"

namespace cvd::eventfeed {

EventQueue::EventQueue(std::size_t poolSlots) : pool_(poolSlots) {}

EventQueue::~EventQueue() {
  while (head_ != nullptr) {
    // Read before give(), which may delete the record.
    EventRecord* next = head_->next;
    pool_.give(head_);
    head_ = next;
  }
}

void EventQueue::append(const EventRecord& event) {
  std::lock_guard lock(mutex_);
  EventRecord* record = pool_.take();
  *record = event;
  // The assignment above also copied the caller's link.
  record->next = nullptr;
  if (tail_ != nullptr)
    tail_->next = record;
  else
    head_ = record;
  tail_ = record;
  ++size_;
}

std::optional<EventRecord> EventQueue::takeOldest() {
  std::lock_guard lock(mutex_);
  if (head_ == nullptr) return std::nullopt;
  EventRecord* record = head_;
  head_ = record->next;
  // Without this, the next append would link to a record already given back and leave head_ null.
  if (head_ == nullptr) tail_ = nullptr;
  --size_;
  EventRecord copy = *record;
  copy.next = nullptr;
  pool_.give(record);
  return copy;
}

std::size_t EventQueue::size() const {
  std::lock_guard lock(mutex_);
  return size_;
}

std::size_t EventQueue::slotsInUse() const {
  std::lock_guard lock(mutex_);
  return pool_.slotsInUse();
}

std::size_t EventQueue::looseRecords() const {
  std::lock_guard lock(mutex_);
  return pool_.looseRecords();
}

}  // namespace cvd::eventfeed
