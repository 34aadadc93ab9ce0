/*
 * Runs queued jobs on a single thread, started on demand. All hand-over goes through the shared
 * State: post() adds jobs under its lock, Serve() takes them, and stop() raises the generation,
 * which both the serving loop and a pausing job watch for.
 */
#include "receiver/alerts/bounded_worker.h"

#include <system_error>

namespace cvd::receiver {

BoundedWorker::BoundedWorker(std::size_t bound, AtStop atStop) : bound_(bound), atStop_(atStop) {}

bool BoundedWorker::Run::pause(std::chrono::milliseconds duration) const {
  std::unique_lock lock(state_->mutex);
  // A newly posted job wakes this wait too; only a changed generation ends it before the time is
  // up.
  return !state_->changed.wait_for(lock, duration,
                                   [this] { return state_->generation != generation_; });
}

bool BoundedWorker::post(Job job) {
  {
    std::lock_guard lock(state_->mutex);
    if (state_->jobs.size() >= bound_) return false;
    if (!state_->serving) {
      try {
        // The new thread blocks on the lock held here until the job is queued.
        thread_ = std::thread(Serve, state_, state_->generation);
      } catch (const std::system_error&) {
        return false;
      }
      state_->serving = true;
    }
    state_->jobs.push_back(std::move(job));
  }
  state_->changed.notify_all();
  return true;
}

std::size_t BoundedWorker::stop() {
  std::size_t dropped = 0;
  std::thread ending;
  {
    std::lock_guard lock(state_->mutex);
    dropped = state_->jobs.size();
    state_->jobs.clear();
    ++state_->generation;
    state_->serving = false;
    // The thread is moved out so that it can be joined without the lock, which it needs itself to
    // see the new generation; joining under the lock would deadlock.
    ending = std::move(thread_);
  }
  state_->changed.notify_all();
  // Jobs offered from here on start a thread of the new generation.
  if (ending.joinable()) {
    if (atStop_ == AtStop::WaitForRunningJob) {
      ending.join();
    } else {
      ending.detach();
    }
  }
  return dropped;
}

void BoundedWorker::Serve(const std::shared_ptr<State>& state, std::uint64_t generation) {
  for (;;) {
    Job job;
    {
      std::unique_lock lock(state->mutex);
      state->changed.wait(lock,
                          [&] { return state->generation != generation || !state->jobs.empty(); });
      // Checked before taking a job, so an outdated thread leaves newer jobs to its successor.
      if (state->generation != generation) return;
      job = std::move(state->jobs.front());
      state->jobs.pop_front();
    }
    job(Run(state, generation));
  }
}

}  // namespace cvd::receiver
