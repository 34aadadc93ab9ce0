/*
 * Calls the event feed library through dlopen and dlsym instead of linking to it. Every wrapper
 * asks KxsInsExport for its function at each call, casts it to the signature it expects and
 * answers kNotBound, or false for GetEventFromList, when there is none. The compiler cannot check
 * these signatures, so they must be kept equal to the library's own.
 */
#include "console/common/kxsins_binding.h"

#include <dlfcn.h>

#include <array>
#include <map>
#include <string>

#include "libs/kxsins/kxsins_api.h"
#include "platform/text/buffer_text.h"

namespace cvd::console {

void* KxsInsExport(const char* name, const char* file) {
  // The console runs on one thread; the handles stay open until the process ends.
  static std::map<std::string, void*> libraries;
  auto [entry, added] = libraries.try_emplace(file, nullptr);
  // A failed dlopen leaves nullptr in the map, so the next call tries again; a library once opened
  // is reused.
  if (added || entry->second == nullptr) entry->second = dlopen(file, RTLD_NOW | RTLD_LOCAL);
  return entry->second ? dlsym(entry->second, name) : nullptr;
}

std::int32_t StopRecvEvents(const char* file) {
  using Stop = std::int32_t();
  auto* stop = reinterpret_cast<Stop*>(KxsInsExport("StopRecvEvents", file));
  return stop ? stop() : kNotBound;
}

std::int32_t KxResolveSystemName(char* buffer, const char* file) {
  using Resolve = std::int32_t(char*);
  auto* resolve = reinterpret_cast<Resolve*>(KxsInsExport("KxResolveSystemName", file));
  return resolve ? resolve(buffer) : kNotBound;
}

std::int32_t KxsInsEventFeed::StartRecvEvents(std::int32_t startTime) {
  using Start = std::int32_t(std::int32_t);
  auto* start = reinterpret_cast<Start*>(KxsInsExport("StartRecvEvents", file_.c_str()));
  return start ? start(startTime) : kNotBound;
}

// The qualifier picks the free function; without it the name would mean this member.
std::int32_t KxsInsEventFeed::StopRecvEvents() { return console::StopRecvEvents(file_.c_str()); }

// False means either that the export is not bound or that no event was taken; `event` is then left
// untouched.
bool KxsInsEventFeed::GetEventFromList(FeedEvent& event) {
  using Get = std::int32_t(EventInfo*);
  auto* get = reinterpret_cast<Get*>(KxsInsExport("GetEventFromList", file_.c_str()));
  if (!get) return false;
  // The library copies each text, NUL-terminated, into a 256-byte buffer.
  std::array<std::array<char, 256>, 5> texts{};
  EventInfo info{};
  // The pointers lead into the local buffers, so `info` is of use only within this call; the texts
  // are copied into `event` before it returns.
  info.Source = texts[0].data();
  info.EnterpriseOid = texts[1].data();
  info.EventDescription = texts[2].data();
  info.Event_ExtDescr = texts[3].data();
  info.EventNotes = texts[4].data();
  if (get(&info) != 1) return false;
  auto text = [](const std::array<char, 256>& buffer) {
    return StripAtNul(std::string_view(buffer.data(), buffer.size()));
  };
  // The values are matched to FeedEvent's fields by position: two numbers swapped here or there
  // would still compile.
  event = {text(texts[0]), text(texts[1]),    text(texts[2]),      text(texts[3]),
           text(texts[4]), info.SpecificTrap, info.SequenceNumber, info.GenericTrap,
           info.EventTime, info.Watermark};
  return true;
}

}  // namespace cvd::console
