// What every window receives instead of reaching for globals: the boxes it shows, how its
// dialogs run, its timers, the clock and the program launcher. A program builds one
// StandardServices; tests build the scripted set of ui/testing.
#pragma once

#include "ui/clock.h"
#include "ui/launcher.h"
#include "ui/prompt.h"
#include "ui/widgets/dialog_runner.h"
#include "ui/widgets/message_box_prompt.h"
#include "ui/widgets/qt_timers.h"

namespace cvd::ui {

struct Services {
  Prompt& prompt;
  DialogRunner& dialogs;
  Timers& timers;
  Clock& clock;
  Launcher& launcher;
};

class StandardServices {
 public:
  Services services() { return {prompt_, dialogs_, timers_, clock_, launcher_}; }

 private:
  MessageBoxPrompt prompt_;
  ModalDialogRunner dialogs_;
  QtTimers timers_;
  SystemClock clock_;
  ProcessLauncher launcher_;
};

}  // namespace cvd::ui
