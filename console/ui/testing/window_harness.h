// Everything a window test needs besides the window: a registry of its own, scripted boxes
// and dialogs, manual timers and clock, and a launcher that records. Database tests add a
// data source of their own with db/testing (DatabaseTest).
//
//   cvd::ui::testing::WindowHarness h;
//   h.prompt.expect({"Kestrion", "Could not set purge frequency.", Icon::Critical});
//   MyDialog dialog(h.services(), h.registry.registry());
#pragma once

#include "manual_clock.h"
#include "manual_timers.h"
#include "recording_launcher.h"
#include "scripted_dialogs.h"
#include "scripted_prompt.h"
#include "services.h"
#include "temp_registry.h"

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
