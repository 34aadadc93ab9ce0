// The supervising jobs' passes (the hourly maintenance, the database size check, the agent
// ping) on a thread of their own, one at a time, while the supervision goes on: a pass that
// waits for a database that does not answer (its statements give up only after minutes)
// holds neither the checks of the worker threads nor the stop. A pass still running at the
// stop is left to end by itself, and the jobs live on with it.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>

#include "receiver/core/run_hooks.h"

namespace cvd::receiver {

class SupervisionPasses {
 public:
  explicit SupervisionPasses(std::unique_ptr<SupervisionJobs> jobs);
  ~SupervisionPasses() { stop(std::chrono::steady_clock::now()); }
  SupervisionPasses(const SupervisionPasses&) = delete;
  SupervisionPasses& operator=(const SupervisionPasses&) = delete;

  // As SupervisionJobs::start, on the caller's thread.
  void start(std::int64_t now);
  // Asks for a pass at `now`; while a pass runs, none is asked for (the next supervision pass
  // asks again). Runs it here when the passes' thread could not be made.
  void runDue(std::int64_t now);
  // No pass is asked for any more; waits until the pass in progress has ended, at most until
  // `deadline`. False when a pass is left running.
  bool stop(std::chrono::steady_clock::time_point deadline);

 private:
  struct State;
  static void Serve(const std::shared_ptr<State>& state);

  std::shared_ptr<State> state_;
  std::thread thread_;
};

}  // namespace cvd::receiver
