/*
 * Runs a derived class's run() on a thread of its own and publishes the result as the exit code
 * that joinUntil() waits on. A stop is requested first and joined afterwards.
 */
#include "receiver/core/worker_thread.h"

#include <system_error>

namespace cvd::receiver {

bool WorkerThread::start() {
  // Set before the thread exists, so run() cannot find the flag still false.
  running_.store(true);
  exitCode_.store(win32::kStillActive);
  try {
    thread_ = std::thread([this] {
      const int code = run();
      {
        // Storing under the lock keeps joinUntil() from testing the old code and then sleeping
        // through the notification.
        std::lock_guard lock(endMutex_);
        exitCode_.store(code);
      }
      ended_.notify_all();
    });
  } catch (const std::system_error&) {
    running_.store(false);
    return false;
  }
  started_ = true;
  return true;
}

void WorkerThread::requestStop() {
  stopping();
  running_.store(false);
  if (stopSeam_) stopSeam_();
  wake();
}

void WorkerThread::join() {
  if (thread_.joinable()) thread_.join();
}

bool WorkerThread::joinUntil(std::chrono::steady_clock::time_point deadline) {
  if (!thread_.joinable()) return true;
  {
    std::unique_lock lock(endMutex_);
    if (!ended_.wait_until(lock, deadline,
                           [this] { return exitCode_.load() != win32::kStillActive; }))
      return false;
  }
  thread_.join();
  return true;
}

void WorkerThread::leave() {
  if (thread_.joinable()) thread_.detach();
}

}  // namespace cvd::receiver
