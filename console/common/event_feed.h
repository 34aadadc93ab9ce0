// The console event feed as the Systems window uses it: started from a time, stopped, and
// drained one event at a time. The running console binds it from libKxsIns.so
// (console/common/kxsins_binding.h); tests hand in a feed of their own.
#pragma once

#include <cstdint>
#include <string>

namespace cvd::console {

// One event taken from the feed, its texts cut at their first NUL.
struct FeedEvent {
  std::string Source, EnterpriseOid, EventDescription, Event_ExtDescr, EventNotes;
  std::int32_t SpecificTrap = 0, SequenceNumber = 0, GenericTrap = 0, EventTime = 0;
  // Every unacknowledged trap older than this second has been handed over.
  std::int32_t Watermark = 0;
};

// What StartRecvEvents answers when the feed runs, and StopRecvEvents when it has stopped.
inline constexpr std::int32_t kFeedStarted = 2000;
inline constexpr std::int32_t kFeedStopped = 2000;

class EventFeed {
 public:
  virtual ~EventFeed() = default;
  // 2000 when the feed of unacknowledged traps with EventTime >= startTime runs.
  virtual std::int32_t StartRecvEvents(std::int32_t startTime) = 0;
  // 2000 when stopped; what the feed still held is dropped.
  virtual std::int32_t StopRecvEvents() = 0;
  // True when an event was taken into `event`.
  virtual bool GetEventFromList(FeedEvent& event) = 0;
};

}  // namespace cvd::console
