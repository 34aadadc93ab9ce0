/*
 * Runs one body at a time on a std::thread and publishes its result through an atomic that callers
 * can poll.
 */
#include "libs/eventfeed/worker_thread.h"

#include <system_error>

namespace cvd::eventfeed {

bool WorkerThread::start(std::function<std::uint32_t()> body) {
  join();
  // Set before the thread exists, so a poll right after start cannot read the previous run's
  // result.
  exitCode_ = kThreadStillActive;
  try {
    thread_ = std::thread([this, body = std::move(body)] { exitCode_ = body(); });
  } catch (const std::system_error&) {
    exitCode_ = 0;
    return false;
  }
  return true;
}

void WorkerThread::join() {
  if (thread_.joinable()) thread_.join();
}

}  // namespace cvd::eventfeed
