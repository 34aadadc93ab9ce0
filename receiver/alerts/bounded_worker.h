// One thread that runs jobs one after another from a queue of bounded length: a job offered
// to a full queue is refused, so a burst of alerts can neither start a thread per alert nor
// hold unbounded memory. The thread starts with the first job; stopping drops the jobs still
// waiting and cuts the running job's pauses short; a later job starts the worker again.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace cvd::receiver {

class BoundedWorker {
 public:
  // A job gets its worker, so that it can pause with pause().
  using Job = std::function<void(BoundedWorker&)>;

  explicit BoundedWorker(std::size_t bound) : bound_(bound) {}
  ~BoundedWorker() { stop(); }
  BoundedWorker(const BoundedWorker&) = delete;
  BoundedWorker& operator=(const BoundedWorker&) = delete;

  // Queues the job; false when the queue is full, the worker stopped or no thread could run it.
  bool post(Job job);
  // Waits `duration`; false at once when the worker is stopping.
  bool pause(std::chrono::milliseconds duration);
  // Drops the waiting jobs and waits for the running one; how many were dropped.
  std::size_t stop();

 private:
  void run();

  const std::size_t bound_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Job> jobs_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace cvd::receiver
