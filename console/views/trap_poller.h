// The two ticks that keep the trap console live, free of any window:
//
// - TrapPoller, tmrCheckTraps (3000 ms): drains the event feed into the Systems window's
//   counts and hands each unfiltered trap to every open live trap window, first opened first;
//   then refreshes the statistics and every live window's status bar;
// - SystemNameResolver, tmrResolve (4000 ms): walks the Systems rows and names each system
//   still shown by its address through KxResolveSystemName, one asynchronous look-up at a
//   time, recording each system so named in the monitored-systems list.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "console/common/trap_window.h"
#include "console/traps/trap_caches.h"
#include "console/views/systems_logic.h"

namespace cvd::console {

// The open live trap windows, first opened first.
using LiveWindows = std::function<std::vector<LiveTrapTarget*>()>;

class TrapPoller {
 public:
  TrapPoller(SystemsLogic& systems, LiveWindows liveWindows)
      : systems_(systems), liveWindows_(std::move(liveWindows)) {}

  // One tick. A tick that ends on an error leaves the status bars as they were.
  void CheckTraps();

 private:
  SystemsLogic& systems_;
  LiveWindows liveWindows_;
};

// KxResolveSystemName of libKxsIns.so: the 256-byte buffer holds the address to look up, then
// the name. 1 started, 2 running, 3 done (or nothing to do), 4 not started.
using ResolveNameFn = std::function<std::int32_t(char* buffer)>;

inline constexpr std::int32_t kLookupStarted = 1;
inline constexpr std::int32_t kLookupRunning = 2;
inline constexpr std::int32_t kLookupDone = 3;
inline constexpr std::int32_t kLookupNotStarted = 4;

class SystemNameResolver {
 public:
  SystemNameResolver(SystemsLogic& systems, traps::TrapCaches& caches, ResolveNameFn resolve)
      : systems_(systems), caches_(caches), resolve_(std::move(resolve)) {}

  // One tick of tmrResolve.
  void tick();
  // The result of the last KxResolveSystemName call, and the row (1-based) the walk reached.
  std::int32_t ResolveResult() const { return ResolveResult_; }
  std::int32_t ResolveRow() const { return ResolveRow_; }

 private:
  SystemsLogic& systems_;
  traps::TrapCaches& caches_;
  ResolveNameFn resolve_;
  std::optional<std::vector<char>> ResolveBuffer_;
  std::int32_t ResolveRow_ = 0;
  std::string ResolveAddress_;
  std::int32_t ResolveResult_ = kLookupDone;
};

}  // namespace cvd::console
