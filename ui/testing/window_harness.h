// Everything a window test needs besides the window: a registry of its own, scripted boxes
// and dialogs, manual timers and clock, and a launcher that records. Database tests add a
// data source of their own with db/testing (DatabaseTest).
//
//   cvd::ui::testing::WindowHarness h;
//   h.prompt.expect({"Kestrion", "Could not set purge frequency.", Icon::Critical});
//   MyDialog dialog(h.services(), h.registry.registry());
#pragma once

#include "ui/doubles/manual_clock.h"
#include "ui/doubles/manual_timers.h"
#include "ui/doubles/recording_launcher.h"
#include "ui/doubles/scripted_prompt.h"
#include "ui/doubles/temp_registry.h"
#include "ui/testing/scripted_dialogs.h"
#include "ui/widgets/services.h"

namespace cvd::ui::testing {

struct WindowHarness {
  TempRegistry registry;
  ScriptedPrompt prompt;
  ScriptedDialogs dialogs;
  ManualTimers timers;
  ManualClock clock;
  RecordingLauncher launcher;

  Services services() { return {prompt, dialogs, timers, clock, launcher}; }
};

}  // namespace cvd::ui::testing
