// The exports of libKxsIns.so: plain C names over one event feed and one name look-up per
// process, and over the trap manager's installer hooks.
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>

#include "libs/eventfeed/event_feed.h"
#include "libs/eventfeed/name_resolver.h"
#include "libs/kxsins/kxsins_api.h"

namespace {

using cvd::eventfeed::kEventTextBytes;

constexpr const char* kEventDataSource = "cvddb";

// Held by the three feed exports for their whole call, so starting, stopping and taking an event
// never overlap.
std::mutex gFeedMutex;

// Built at the first call and not when the library loads.
cvd::eventfeed::EventFeed& Feed() {
  static cvd::eventfeed::EventFeed feed(kEventDataSource);
  return feed;
}

// Used without gFeedMutex, so a look-up does not hold up the feed exports.
cvd::eventfeed::NameResolver gResolver;

// A null `out` skips the field. Otherwise the caller's buffer needs room for up to
// kEventTextBytes, terminator included.
void CopyOut(const char (&text)[kEventTextBytes], char* out) {
  if (out != nullptr) std::memcpy(out, text, std::strlen(text) + 1);
}

}  // namespace

std::int32_t StartRecvEvents(std::int32_t startTime) {
  std::lock_guard lock(gFeedMutex);
  try {
    return Feed().start(startTime);
  } catch (...) {
    // Nothing may unwind into a C caller.
    return cvd::eventfeed::kFeedNoConnection;
  }
}

std::int32_t StopRecvEvents() {
  std::lock_guard lock(gFeedMutex);
  Feed().stop();
  return cvd::eventfeed::kFeedStarted;
}

// Returns 1 when an event was handed over, else 0. The caller sets the text pointers in `info`
// beforehand. Taking an event removes it from the queue, which is why `info` is checked first.
std::int32_t GetEventFromList(EventInfo* info) {
  if (info == nullptr) return 0;
  std::lock_guard lock(gFeedMutex);
  auto* queue = Feed().queue();
  if (queue == nullptr) return 0;
  auto event = queue->takeOldest();
  if (!event) return 0;
  CopyOut(event->Source, info->Source);
  CopyOut(event->EnterpriseOid, info->EnterpriseOid);
  info->SpecificTrap = event->SpecificTrap;
  CopyOut(event->EventDescription, info->EventDescription);
  CopyOut(event->Event_ExtDescr, info->Event_ExtDescr);
  info->SequenceNumber = event->SequenceNumber;
  CopyOut(event->EventNotes, info->EventNotes);
  info->GenericTrap = event->GenericTrap;
  info->EventTime = event->EventTime;
  info->Watermark = event->Watermark;
  return 1;
}

// The buffer is both input and output: it holds the name to look up and is overwritten only when
// the poll returns kLookupCollected with some text.
std::int32_t KxResolveSystemName(char* buffer) {
  try {
    std::string text =
        buffer != nullptr ? std::string(buffer, strnlen(buffer, kEventTextBytes - 1)) : "";
    int result = gResolver.poll(text);
    if (result == cvd::eventfeed::kLookupCollected && buffer != nullptr && !text.empty()) {
      // Leaves room for the terminator, so at most kEventTextBytes are written.
      text.resize(std::min(text.size(), kEventTextBytes - 1));
      std::memcpy(buffer, text.c_str(), text.size() + 1);
    }
    return result;
  } catch (...) {
    return cvd::eventfeed::kLookupNotStarted;
  }
}

std::int32_t GetInstallTime() { return static_cast<std::int32_t>(std::time(nullptr)); }
