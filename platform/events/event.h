// Events that threads and processes signal and wait on, shaped like Windows events: manual
// reset (stays signalled until reset, wakes every waiter) or automatic reset (a wait that
// sees it signalled takes the signal, so one waiter wakes per set).
//
// An unnamed event lives inside one process. A named event is shared by every process of
// this machine state ($CVD_ROOT/events/<name>); it exists while any process holds it open,
// as a Windows named object does. Failures leave their Win32 number in GetLastError().
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

#include "platform/win32/win32_errors.h"

namespace cvd::events {

class Event {
 public:
  Event();
  ~Event();
  Event(Event&&) noexcept;
  Event& operator=(Event&&) noexcept;

  // CreateEvent: makes the event, or opens the named event that exists already (then the
  // last error is kErrorAlreadyExists and the given state is ignored). Empty name: unnamed.
  static Event Create(bool manualReset, bool initiallySet, std::string_view name = {});
  // OpenEvent: the named event that exists; an invalid Event with kErrorFileNotFound when
  // no process holds it.
  static Event Open(std::string_view name);

  explicit operator bool() const { return impl_ != nullptr; }

  bool set();
  bool reset();
  // kWaitObject0 when the event was (or became) signalled, kWaitTimeout after the time-out,
  // kErrorInvalidHandle on an invalid Event.
  long wait(std::chrono::milliseconds timeout = std::chrono::milliseconds::max());

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace cvd::events
