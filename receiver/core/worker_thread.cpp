#include "receiver/core/worker_thread.h"

#include <system_error>

namespace cvd::receiver {

bool WorkerThread::start() {
  running_.store(true);
  exitCode_.store(win32::kStillActive);
  try {
    thread_ = std::thread([this] { exitCode_.store(run()); });
  } catch (const std::system_error&) {
    running_.store(false);
    return false;
  }
  started_ = true;
  return true;
}

void WorkerThread::requestStop() {
  running_.store(false);
  wake();
}

void WorkerThread::join() {
  if (thread_.joinable()) thread_.join();
}

}  // namespace cvd::receiver
