// The feed's records: a block of 400 slots taken and given back without allocating, and a
// record of its own for each take beyond them (or for every take when the block could not be
// allocated). One thread at a time: the event queue holds its lock around every call.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "libs/eventfeed/event_record.h"

namespace cvd::eventfeed {

inline constexpr std::size_t kPoolSlots = 400;

class RecordPool {
 public:
  // slots == 0 makes a pool without a block: every record is allocated on its own.
  explicit RecordPool(std::size_t slots = kPoolSlots);
  ~RecordPool();
  RecordPool(const RecordPool&) = delete;
  RecordPool& operator=(const RecordPool&) = delete;

  // False when the block could not be allocated.
  bool hasBlock() const { return block_ != nullptr; }

  // A cleared record: the first free slot, else one allocated on its own.
  EventRecord* take();
  // Frees the slot of a pooled record, or the record itself when it has none.
  void give(EventRecord* record);

  bool isSlot(const EventRecord* record) const;
  std::size_t slotsInUse() const;
  std::size_t looseRecords() const { return loose_; }

 private:
  std::unique_ptr<EventRecord[]> block_;
  std::vector<bool> inUse_;
  std::size_t loose_ = 0;
};

}  // namespace cvd::eventfeed
