#include "console/views/trap_poller.h"

#include <algorithm>
#include <cstring>

namespace cvd::console {

namespace {

constexpr std::size_t kResolveBufferSize = 256;

}  // namespace

void TrapPoller::CheckTraps() {
  std::vector<LiveTrapTarget*> windows =
      liveWindows_ ? liveWindows_() : std::vector<LiveTrapTarget*>{};
  bool completed = systems_.CheckTraps(
      [&windows](const traps::TrapInfo& trap) {
        for (LiveTrapTarget* window : windows) window->PublicAddTraps(trap);
      },
      [&windows](bool systemsReset) {
        for (LiveTrapTarget* window : windows) window->CatchUp(systemsReset);
      });
  if (!completed) return;
  for (LiveTrapTarget* window : windows) window->UpdateStatusBar();
}

void SystemNameResolver::tick() {
  bool firstTick = false;
  if (!ResolveBuffer_) {
    // The first tick only makes the buffer; the walk starts at the next one.
    ResolveBuffer_.emplace(kResolveBufferSize, '\0');
    ResolveRow_ = 1;
    firstTick = true;
    ResolveResult_ = kLookupDone;
  } else {
    ResolveResult_ = resolve_(ResolveBuffer_->data());
  }
  std::vector<char>& buffer = *ResolveBuffer_;
  const std::vector<SystemsListRow>& rows = systems_.rows();
  auto rowCount = static_cast<std::int32_t>(rows.size());
  if (ResolveResult_ == kLookupDone && ResolveRow_ <= rowCount) {
    std::string result(buffer.data(), strnlen(buffer.data(), buffer.size()));
    if (!result.empty() && !firstTick) {
      // Matched by address: a list sorted meanwhile names the right system.
      systems_.nameSystem(ResolveAddress_, result);
      caches_.AddSystem({result, ResolveAddress_});
      ++ResolveRow_;
    }
    if (ResolveRow_ <= rowCount) {
      const SystemRow& row = rows[ResolveRow_ - 1].row;
      if (row.name == row.address) {
        ResolveAddress_ = row.address;
        std::size_t length = std::min(row.address.size(), buffer.size() - 1);
        std::memcpy(buffer.data(), row.address.data(), length);
        buffer[length] = '\0';
        ResolveResult_ = resolve_(buffer.data());
      } else {
        ++ResolveRow_;
      }
    }
  }
  // The next call then only reports on the look-up under way.
  buffer[0] = '\0';
}

}  // namespace cvd::console
