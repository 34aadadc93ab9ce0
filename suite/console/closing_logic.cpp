/*
 * Runs the closing steps in two halves, with a timer between them: requestClose starts the first
 * and finish, on the timeout, runs the second.
 */
#include "suite/console/closing_logic.h"

namespace cvd::suite {

namespace {

// A step that fails is skipped: whatever it is, the console still has to end.
void Ignoring(const std::function<void()>& step) {
  try {
    if (step) step();
  } catch (...) {
  }
}

}  // namespace

ClosingLogic::ClosingLogic(ui::Timers& timers, ClosingSteps steps)
    : steps_(std::move(steps)), timer_(timers.create(kClosingTimer)) {
  timer_->setInterval(kClosingWait);
  timer_->onTimeout([this] { finish(); });
}

bool ClosingLogic::requestClose() {
  if (state_ == State::Done) return true;
  if (state_ == State::Waiting) return false;
  // Set before the steps run, so that a close request they cause is refused instead of starting
  // over.
  state_ = State::Waiting;
  Ignoring(steps_.unloadOtherWindows);
  Ignoring(steps_.showWaitBox);
  timer_->setEnabled(true);
  return false;
}

void ClosingLogic::finish() {
  timer_->setEnabled(false);
  if (state_ != State::Waiting) return;
  Ignoring(steps_.unloadWaitBox);
  Ignoring(steps_.closeConnection);
  Ignoring(steps_.closeLibraryConnection);
  // Set before the end step, whose own close request must be granted.
  state_ = State::Done;
  Ignoring(steps_.end);
}

}  // namespace cvd::suite
