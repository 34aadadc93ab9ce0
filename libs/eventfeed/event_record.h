// One event of EventTrap as the feed queues it: the columns the console reads, cut to the
// sizes of the buffers it hands in, and the watermark of the polling cycle that read it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace cvd::eventfeed {

// Each text holds at most 254 bytes and its NUL, so it fits the console's 256-byte buffers.
inline constexpr std::size_t kEventTextBytes = 256;
inline constexpr std::size_t kEventTextMaxLength = 254;

struct EventRecord {
  char Source[kEventTextBytes] = {};
  char EnterpriseOid[kEventTextBytes] = {};
  std::int32_t SpecificTrap = 0;
  char EventDescription[kEventTextBytes] = {};
  char Event_ExtDescr[kEventTextBytes] = {};
  std::int32_t SequenceNumber = 0;
  char EventNotes[kEventTextBytes] = {};
  std::int32_t GenericTrap = 0;
  std::int32_t EventTime = 0;
  std::int32_t Watermark = 0;
  EventRecord* next = nullptr;
};

}  // namespace cvd::eventfeed
