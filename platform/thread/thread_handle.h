// Threads handed out by handle, the way a Windows library hands a thread to a caller that
// polls it: the caller reads the exit code (kStillActive, 259, while the thread runs), may
// wait for the end, and closes the handle when it is done with it.
//
// Nothing ends a thread from outside: closing the handle of a running thread lets it run on
// to its end, as closing a Windows thread handle does. The handle is an interface, so a
// program that got it from a shared library reads and closes it through the library's code.
#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include "platform/win32/win32_errors.h"

namespace cvd::thread {

class ThreadHandle {
 public:
  virtual ~ThreadHandle() = default;

  // kStillActive while the thread runs, then the value its body returned.
  virtual long exitCode() const = 0;
  // kWaitObject0 once the thread has ended, kWaitTimeout when the time-out passed first.
  virtual long wait(std::chrono::milliseconds timeout = std::chrono::milliseconds::max()) const = 0;
};

// Starts `body` on a thread of its own; its result becomes the thread's exit code (a body
// that throws ends with kErrorProcessAborted). Null, with kErrorOutOfMemory as the last
// error, when no thread can be made.
std::unique_ptr<ThreadHandle> StartThread(std::function<long()> body);

// Gives the calling thread alone the lowest scheduling priority (nice 19), so that long
// background work leaves the machine to the programs people are using.
void LowerThreadPriority();

}  // namespace cvd::thread
