// A worker thread of the receiver: started once, stopped cooperatively (a run flag and a
// wake-up of whatever it waits on), and watched through its exit code, which reads
// win32::kStillActive (259) while it runs.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/win32/win32_errors.h"

namespace cvd::receiver {

class WorkerThread {
 public:
  explicit WorkerThread(const char* name) : name_(name) {}
  virtual ~WorkerThread() { stopAndJoin(); }
  WorkerThread(const WorkerThread&) = delete;
  WorkerThread& operator=(const WorkerThread&) = delete;

  const char* name() const { return name_; }
  // False when the thread could not be created.
  bool start();
  // Notes the stop (stopping()), clears the run flag and wakes the thread; it ends at its
  // next check.
  void requestStop();
  void join();
  void stopAndJoin() {
    requestStop();
    join();
  }
  // Joins the thread once it has ended, waiting at most until `deadline`; true when it has
  // ended (or never started).
  bool joinUntil(std::chrono::steady_clock::time_point deadline);
  // Lets a thread that has not ended go on alone, never joined: the object must then outlive
  // it, that is, it is never destroyed.
  void leave();
  int exitCode() const { return exitCode_.load(); }
  bool started() const { return started_; }
  // True once the thread does its work (connected, listening), so that what depends on it
  // need not wait longer; a thread without such a moment is ready once started.
  virtual bool ready() const { return started_; }
  // Tests: runs inside requestStop() once the run flag is cleared and before the thread is
  // woken, where a thread that looks at its run flag sees the stop before the request is
  // complete. Set before the stop request.
  void setStopSeam(std::function<void()> seam) { stopSeam_ = std::move(seam); }

 protected:
  bool running() const { return running_.load(); }
  // The thread's work; its result becomes the exit code.
  virtual int run() = 0;
  // Called by requestStop() before the run flag is cleared: what run() needs to know of the
  // stop (when it was asked for) exists before run() can see it.
  virtual void stopping() {}
  // Ends a wait of run() early.
  virtual void wake() {}

 private:
  const char* name_;
  std::thread thread_;
  std::atomic<bool> running_{false};
  std::atomic<int> exitCode_{win32::kStillActive};
  std::mutex endMutex_;
  std::condition_variable ended_;
  bool started_ = false;
  std::function<void()> stopSeam_;
};

}  // namespace cvd::receiver
