// A thread of the library whose state its callers poll, as they would a Windows thread
// handle: the exit code reads 259 (still active) while the body runs, then the body's result.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>

namespace cvd::eventfeed {

inline constexpr std::uint32_t kThreadStillActive = 259;

class WorkerThread {
 public:
  WorkerThread() = default;
  ~WorkerThread() { join(); }
  WorkerThread(const WorkerThread&) = delete;
  WorkerThread& operator=(const WorkerThread&) = delete;

  // Starts `body`; false when no thread could be made (then nothing runs).
  bool start(std::function<std::uint32_t()> body);
  bool started() const { return thread_.joinable(); }
  // kThreadStillActive while the body runs.
  std::uint32_t exitCode() const { return exitCode_.load(); }
  // Waits for the body to end; nothing when no thread was started.
  void join();

 private:
  std::thread thread_;
  std::atomic<std::uint32_t> exitCode_{0};
};

}  // namespace cvd::eventfeed
