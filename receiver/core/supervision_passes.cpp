#include "receiver/core/supervision_passes.h"

#include <condition_variable>
#include <mutex>
#include <optional>
#include <system_error>

namespace cvd::receiver {

// Shared with the passes' thread, which may outlive the object with a pass left running.
struct SupervisionPasses::State {
  std::mutex mutex;
  std::condition_variable changed;
  std::optional<std::int64_t> asked;  // the time of the pass asked for
  bool running = false;               // a pass runs
  bool ending = false;
  std::unique_ptr<SupervisionJobs> jobs;
};

SupervisionPasses::SupervisionPasses(std::unique_ptr<SupervisionJobs> jobs)
    : state_(std::make_shared<State>()) {
  state_->jobs = std::move(jobs);
  try {
    thread_ = std::thread(Serve, state_);
  } catch (const std::system_error&) {
    // The passes run on the supervising thread.
  }
}

void SupervisionPasses::start(std::int64_t now) { state_->jobs->start(now); }

void SupervisionPasses::runDue(std::int64_t now) {
  if (!thread_.joinable()) {
    state_->jobs->runDue(now);
    return;
  }
  {
    std::lock_guard lock(state_->mutex);
    if (state_->running || state_->asked) return;
    state_->asked = now;
  }
  state_->changed.notify_all();
}

bool SupervisionPasses::stop(std::chrono::steady_clock::time_point deadline) {
  if (!thread_.joinable()) return true;
  std::unique_lock lock(state_->mutex);
  state_->ending = true;
  state_->asked.reset();
  state_->changed.notify_all();
  const bool ended =
      state_->changed.wait_until(lock, deadline, [this] { return !state_->running; });
  lock.unlock();
  if (ended) {
    thread_.join();
  } else {
    thread_.detach();
  }
  return ended;
}

void SupervisionPasses::Serve(const std::shared_ptr<State>& state) {
  std::unique_lock lock(state->mutex);
  for (;;) {
    state->changed.wait(lock, [&] { return state->ending || state->asked.has_value(); });
    if (state->ending) return;
    const std::int64_t now = *state->asked;
    state->asked.reset();
    state->running = true;
    lock.unlock();
    state->jobs->runDue(now);
    lock.lock();
    state->running = false;
    state->changed.notify_all();
  }
}

}  // namespace cvd::receiver
