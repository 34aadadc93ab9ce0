/*
 * Hands out records from a fixed block while a slot is free and from the heap otherwise, and tells
 * returned ones apart by address.
 */
#include "libs/eventfeed/record_pool.h"

#include <algorithm>
#include <new>

namespace cvd::eventfeed {

RecordPool::RecordPool(std::size_t slots) {
  if (slots == 0) return;
  block_.reset(new (std::nothrow) EventRecord[slots]);
  // Without a block inUse_ stays empty, so the loop in take() ends at once and allocates.
  if (block_) inUse_.assign(slots, false);
}

RecordPool::~RecordPool() = default;

EventRecord* RecordPool::take() {
  for (std::size_t i = 0; i < inUse_.size(); ++i) {
    if (inUse_[i]) continue;
    inUse_[i] = true;
    // A reused slot still holds its former event.
    block_[i] = EventRecord{};
    return &block_[i];
  }
  auto record = std::make_unique<EventRecord>();
  // Counted after the allocation, so one that throws leaves the figure unchanged.
  ++loose_;
  return record.release();
}

bool RecordPool::isSlot(const EventRecord* record) const {
  return block_ && record >= block_.get() && record < block_.get() + inUse_.size();
}

void RecordPool::give(EventRecord* record) {
  if (record == nullptr) return;
  if (isSlot(record)) {
    inUse_[static_cast<std::size_t>(record - block_.get())] = false;
    return;
  }
  std::unique_ptr<EventRecord> owned(record);
  --loose_;
}

std::size_t RecordPool::slotsInUse() const {
  return static_cast<std::size_t>(std::count(inUse_.begin(), inUse_.end(), true));
}

}  // namespace cvd::eventfeed
