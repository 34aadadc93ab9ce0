// The console's asynchronous reverse look-up of an agent address: one look-up at a time on a
// thread of its own, whose state the console polls until it can collect the name.
#pragma once

#include <memory>
#include <string>

#include "platform/thread/thread_handle.h"

namespace cvd::eventfeed {

// Results of poll(), as the console reads them.
inline constexpr int kLookupStarted = 1;
inline constexpr int kLookupRunning = 2;
inline constexpr int kLookupCollected = 3;
inline constexpr int kLookupNotStarted = 4;

class NameResolver {
 public:
  NameResolver() = default;
  // Waits for a look-up still running, which writes into this object.
  ~NameResolver();
  NameResolver(const NameResolver&) = delete;
  NameResolver& operator=(const NameResolver&) = delete;

  // With a look-up running: kLookupRunning. With one ended: `text` becomes its result (the
  // host name, or the address unchanged when no name was found) and kLookupCollected. With
  // none: a non-empty `text` starts one (kLookupStarted, or kLookupNotStarted when no thread
  // could be made); an empty `text` gives kLookupCollected and changes nothing.
  int poll(std::string& text);

 private:
  std::unique_ptr<thread::ThreadHandle> thread_;  // null while no look-up is under way
  std::string result_;  // written by the look-up thread only while it runs
};

}  // namespace cvd::eventfeed
