// The console binds the event feed of libKxsIns.so by name when it first calls it, so that a
// console without the library still starts (and reports the failed call where it makes it).
#pragma once

#include <cstdint>
#include <string>

#include "console/common/event_feed.h"

namespace cvd::console {

inline constexpr const char* kKxsInsLibraryFile = "libKxsIns.so";
// What a call answers when the library or the export cannot be bound.
inline constexpr std::int32_t kNotBound = -1;

// The export `name` of the library `file` (opened once, kept for the process's life; a name
// without a slash is looked for the way the dynamic linker looks for this program's
// libraries), or nullptr.
void* KxsInsExport(const char* name, const char* file = kKxsInsLibraryFile);

// StopRecvEvents of libKxsIns.so: 2000 when the feed has stopped; kNotBound when it cannot be
// called.
std::int32_t StopRecvEvents(const char* file = kKxsInsLibraryFile);

// KxResolveSystemName of libKxsIns.so (the asynchronous reverse look-up of the address in
// the 256-byte `buffer`); kNotBound when it cannot be called.
std::int32_t KxResolveSystemName(char* buffer, const char* file = kKxsInsLibraryFile);

// The event feed of libKxsIns.so, bound by name at the first call of each export.
class KxsInsEventFeed : public EventFeed {
 public:
  explicit KxsInsEventFeed(std::string file = kKxsInsLibraryFile) : file_(std::move(file)) {}
  std::int32_t StartRecvEvents(std::int32_t startTime) override;
  std::int32_t StopRecvEvents() override;
  bool GetEventFromList(FeedEvent& event) override;

 private:
  std::string file_;
};

}  // namespace cvd::console
