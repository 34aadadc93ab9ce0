#include "platform/service/service_wait.h"

#include <algorithm>
#include <thread>

namespace cvd::service {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr milliseconds kFirstNoHintStep{2};
constexpr milliseconds kLongestNoHintStep{100};

// now + bound, where a bound too large for the clock means no deadline at all.
Clock::time_point DeadlineAfter(Clock::time_point now, milliseconds bound) {
  if (bound >= std::chrono::duration_cast<milliseconds>(Clock::time_point::max() - now))
    return Clock::time_point::max();
  return now + bound;
}

}  // namespace

bool WaitWhilePending(const ScHandle& service, std::uint32_t pending, milliseconds bound,
                      ServiceStatus& status) {
  if (!QueryServiceStatus(service, status)) return false;
  auto lastProgress = Clock::now();
  const auto deadline = DeadlineAfter(lastProgress, bound);
  std::uint32_t checkPoint = status.checkPoint;
  // Our own service shells report no wait hint while they stop: with a bound, such a
  // service is waited for up to the bound rather than given up on at the first poll.
  const bool unbounded = deadline == Clock::time_point::max();
  // Without a hint, the wait looks often at first and less often as it goes on: a service
  // that is about to read stopped (the console restarts the receiver this way) is seen so
  // within milliseconds, and the one that takes long costs few looks.
  milliseconds noHintStep = kFirstNoHintStep;
  while (status.currentState == pending) {
    auto now = Clock::now();
    if (now >= deadline) break;
    const bool followHint = unbounded || status.waitHint > 0;
    milliseconds step = followHint ? std::clamp(milliseconds(status.waitHint / 10),
                                                milliseconds(1000), milliseconds(10000))
                                   : noHintStep;
    if (!followHint) noHintStep = std::min(noHintStep * 2, kLongestNoHintStep);
    // Never sleeps past the bound.
    std::this_thread::sleep_for(std::min<Clock::duration>(step, deadline - now));
    ServiceStatus next;
    if (!QueryServiceStatus(service, next)) break;
    status = next;
    if (status.checkPoint > checkPoint) {
      checkPoint = status.checkPoint;
      lastProgress = Clock::now();
    } else if ((unbounded || status.waitHint > 0) &&
               Clock::now() - lastProgress > milliseconds(status.waitHint)) {
      break;
    }
  }
  return true;
}

bool StopAndWait(const ScHandle& service, milliseconds bound) {
  ServiceStatus status;
  ControlService(service, kControlStop, status);
  return WaitWhilePending(service, kStopPending, bound, status) && status.currentState == kStopped;
}

bool StartAndWait(const ScHandle& service, milliseconds bound) {
  StartService(service);
  ServiceStatus status;
  return WaitWhilePending(service, kStartPending, bound, status) && status.currentState == kRunning;
}

bool Restart(const ScHandle& service, milliseconds stopBound) {
  StopAndWait(service, stopBound);
  return StartService(service);
}

}  // namespace cvd::service
