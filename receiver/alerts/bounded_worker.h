// One thread that runs jobs one after another from a queue of bounded length: a job offered
// to a full queue is refused, so a burst of alerts can neither start a thread per alert nor
// hold unbounded memory. The thread starts with the first job; stopping drops the jobs still
// waiting and cuts the running job's pauses short; a later job starts the worker again.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace cvd::receiver {

class BoundedWorker {
  struct State;

 public:
  // Whether a stop waits for the running job: one that ends as soon as its pauses are cut
  // short (a beep) is waited for; one that may wait on a peer for a long time (a mail in a
  // send) is not: its thread ends by itself once the job returns, whatever became of the
  // worker meanwhile.
  enum class AtStop { WaitForRunningJob, LeaveRunningJob };

  // What a running job is given: its pauses end at once when its worker is stopped.
  class Run {
   public:
    // Waits `duration`; false at once when the worker is stopping.
    bool pause(std::chrono::milliseconds duration) const;

   private:
    friend class BoundedWorker;
    Run(std::shared_ptr<State> state, std::uint64_t generation)
        : state_(std::move(state)), generation_(generation) {}
    std::shared_ptr<State> state_;
    std::uint64_t generation_;
  };
  using Job = std::function<void(const Run&)>;

  explicit BoundedWorker(std::size_t bound, AtStop atStop = AtStop::WaitForRunningJob);
  ~BoundedWorker() { stop(); }
  BoundedWorker(const BoundedWorker&) = delete;
  BoundedWorker& operator=(const BoundedWorker&) = delete;

  // Queues the job; false when the queue is full or no thread could run it.
  bool post(Job job);
  // Drops the waiting jobs and ends the running one's pauses, waiting for it or not as
  // `atStop` says; how many were dropped.
  std::size_t stop();

 private:
  // The jobs and the thread's generation, shared with the thread, which may outlive the
  // worker when it is left with its job.
  struct State {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Job> jobs;
    std::uint64_t generation = 0;  // raised by each stop: a thread of an older one ends
    bool serving = false;          // a thread of the current generation runs
  };
  static void Serve(const std::shared_ptr<State>& state, std::uint64_t generation);

  const std::size_t bound_;
  const AtStop atStop_;
  std::shared_ptr<State> state_ = std::make_shared<State>();
  std::thread thread_;  // the current generation's, under the state's lock
};

}  // namespace cvd::receiver
