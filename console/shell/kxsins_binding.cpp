#include "console/shell/kxsins_binding.h"

#include <dlfcn.h>

#include <map>
#include <string>

namespace cvd::console {

void* KxsInsExport(const char* name, const char* file) {
  // The console runs on one thread; the handles stay open until the process ends.
  static std::map<std::string, void*> libraries;
  auto [entry, added] = libraries.try_emplace(file, nullptr);
  if (added || entry->second == nullptr) entry->second = dlopen(file, RTLD_NOW | RTLD_LOCAL);
  return entry->second ? dlsym(entry->second, name) : nullptr;
}

std::int32_t StopRecvEvents(const char* file) {
  using Stop = std::int32_t();
  auto* stop = reinterpret_cast<Stop*>(KxsInsExport("StopRecvEvents", file));
  return stop ? stop() : kNotBound;
}

}  // namespace cvd::console
