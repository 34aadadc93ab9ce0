// The console binds the event feed of libKxsIns.so by name when it first calls it, so that a
// console without the library still starts (and reports the failed call where it makes it).
#pragma once

#include <cstdint>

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

}  // namespace cvd::console
