// The supervising jobs' passes (the hourly maintenance, the database size check, the agent
// ping) on a thread of their own, one at a time, while the supervision goes on: a pass that
// waits for a database that does not answer (its statements give up only after minutes)
// holds neither the checks of the worker threads nor the stop. The trap definitions are
// written there too, from the start on, before the first pass. A pass still running at the
// stop is left to end by itself, and the jobs live on with it.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

#include "receiver/core/run_hooks.h"

namespace cvd::receiver {

class SupervisionPasses {
 public:
  // Without jobs only the work given to runFirst() runs.
  explicit SupervisionPasses(std::unique_ptr<SupervisionJobs> jobs);
  ~SupervisionPasses() { stop(std::chrono::steady_clock::now()); }
  SupervisionPasses(const SupervisionPasses&) = delete;
  SupervisionPasses& operator=(const SupervisionPasses&) = delete;

  // Runs `work` on the passes' thread before any pass; its waits end once end() is called.
  // Runs it here when the passes' thread could not be made, with waits that end at once (it
  // tries once and gives up what would have to wait).
  void runFirst(std::function<void(const StopWait& wait)> work);
  // As SupervisionJobs::start, on the caller's thread.
  void start(std::int64_t now);
  // Asks for a pass at `now`; while a pass runs, none is asked for (the next supervision pass
  // asks again). Runs it here when the passes' thread could not be made.
  void runDue(std::int64_t now);
  // No pass is asked for any more, and the waits of the work in progress end.
  void end();
  // What stop() left running.
  enum class Left { kNothing, kFirstWork, kPass };
  // end(), then waits until the work in progress has ended, at most until `deadline`; says
  // what it left running.
  Left stop(std::chrono::steady_clock::time_point deadline);

 private:
  struct State;
  static void Serve(const std::shared_ptr<State>& state);

  std::shared_ptr<State> state_;
  std::thread thread_;
};

}  // namespace cvd::receiver
