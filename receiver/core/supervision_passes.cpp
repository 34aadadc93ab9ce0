/*
 * Runs the supervising jobs on one thread that sleeps until it is given first work, a pass or the
 * end. Callers and Serve() share one State under its mutex: a caller sets a request and notifies,
 * Serve() takes it, runs it unlocked and then clears running, which stop() waits for. Without the
 * thread, the work runs on the caller.
 */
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
  std::function<void(const StopWait&)> first;  // runs before any pass
  std::optional<std::int64_t> asked;           // the time of the pass asked for
  bool running = false;                        // a pass, or the first work, runs
  bool runningFirst = false;                   // the first work runs
  bool ending = false;
  std::unique_ptr<SupervisionJobs> jobs;
};

SupervisionPasses::SupervisionPasses(std::unique_ptr<SupervisionJobs> jobs)
    : state_(std::make_shared<State>()) {
  state_->jobs = std::move(jobs);
  try {
    // The thread keeps its own copy of the shared_ptr, so State and the jobs outlive this object
    // after a detach.
    thread_ = std::thread(Serve, state_);
  } catch (const std::system_error&) {
    // The passes run on the supervising thread.
  }
}

void SupervisionPasses::runFirst(std::function<void(const StopWait& wait)> work) {
  if (!thread_.joinable()) {
    work([](std::chrono::milliseconds) { return false; });
    return;
  }
  {
    std::lock_guard lock(state_->mutex);
    state_->first = std::move(work);
  }
  state_->changed.notify_all();
}

void SupervisionPasses::start(std::int64_t now) {
  // Takes no lock, so it must come before the first runDue(), or two threads could use the jobs at
  // once.
  if (state_->jobs) state_->jobs->start(now);
}

void SupervisionPasses::runDue(std::int64_t now) {
  if (!state_->jobs) return;
  if (!thread_.joinable()) {
    state_->jobs->runDue(now);
    return;
  }
  {
    std::lock_guard lock(state_->mutex);
    // Requests never pile up: while a pass asked for at 100 still runs at 105, the request for 105
    // is dropped.
    if (state_->running || state_->asked || state_->first) return;
    state_->asked = now;
  }
  state_->changed.notify_all();
}

void SupervisionPasses::end() {
  {
    std::lock_guard lock(state_->mutex);
    state_->ending = true;
    state_->asked.reset();
  }
  state_->changed.notify_all();
}

SupervisionPasses::Left SupervisionPasses::stop(std::chrono::steady_clock::time_point deadline) {
  end();
  // Also true once an earlier stop() has joined or detached, so the destructor may call it again.
  if (!thread_.joinable()) return Left::kNothing;
  std::unique_lock lock(state_->mutex);
  const bool ended =
      state_->changed.wait_until(lock, deadline, [this] { return !state_->running; });
  const bool first = state_->runningFirst;
  lock.unlock();
  if (ended) {
    // The thread may not have returned yet, but with ending set it takes no more work, so the join
    // is short.
    thread_.join();
    return Left::kNothing;
  }
  thread_.detach();
  return first ? Left::kFirstWork : Left::kPass;
}

void SupervisionPasses::Serve(const std::shared_ptr<State>& state) {
  // The first work's waits end as soon as the passes end.
  const StopWait wait = [&state](std::chrono::milliseconds wait) {
    std::unique_lock lock(state->mutex);
    return !state->changed.wait_for(lock, wait, [&] { return state->ending; });
  };
  std::unique_lock lock(state->mutex);
  for (;;) {
    state->changed.wait(lock, [&] { return state->ending || state->first || state->asked; });
    if (state->ending) return;
    std::function<void(const StopWait&)> first = std::move(state->first);
    // A moved-from function may still hold a target, and the wait above would then run the work
    // again.
    state->first = nullptr;
    std::optional<std::int64_t> asked;
    if (!first) asked.swap(state->asked);
    state->running = true;
    state->runningFirst = static_cast<bool>(first);
    // The first work's waits lock this same mutex, and so do runDue() and stop(), so it cannot be
    // held while work runs.
    lock.unlock();
    if (first) {
      first(wait);
    } else {
      state->jobs->runDue(*asked);
    }
    lock.lock();
    state->running = false;
    state->runningFirst = false;
    state->changed.notify_all();
  }
}

}  // namespace cvd::receiver
