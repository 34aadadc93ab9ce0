// The main window's closing, free of any window: the other windows go, the closing box stands
// for 2.4 seconds (on a timer, so the window keeps painting), then both database connections
// are closed and the window ends. Each step ignores its own failure and closing goes on.
#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include "ui/timers.h"

namespace cvd::suite {

inline constexpr const char* kClosingTimer = "tmrClosing";
inline constexpr std::chrono::milliseconds kClosingWait{2400};
inline constexpr const char* kClosingTitle = "Corvida Console is closing...";

struct ClosingSteps {
  std::function<void()> unloadOtherWindows;
  std::function<void()> showWaitBox;
  std::function<void()> unloadWaitBox;
  std::function<void()> closeConnection;  // the console's own
  std::function<void()> closeLibraryConnection;
  // Ends the program: the window closes for good (its next close request is granted).
  std::function<void()> end;
};

class ClosingLogic {
 public:
  ClosingLogic(ui::Timers& timers, ClosingSteps steps);

  // A request to close the main window (File, Exit or its close box; no question is asked).
  // The first starts closing and keeps the window; while the closing box stands, requests
  // are refused; once closing has run its course, the window may go (true).
  bool requestClose();
  bool closing() const { return state_ != State::Running; }

 private:
  void finish();

  enum class State { Running, Waiting, Done };
  State state_ = State::Running;
  ClosingSteps steps_;
  std::unique_ptr<ui::Timer> timer_;
};

}  // namespace cvd::suite
