// The state every window of the trap console shares, one object made by the start-up
// routine and handed to each form's logic, in place of the console's module-wide variables.
// The members keep those variables' names. Only the values live here: the main window
// (gMainForm) reaches its children through the forms' interfaces, and the database
// connection (gDbConnection) is handed to the stores that use it.
#pragma once

#include <cstdint>
#include <string>

namespace cvd::console {

// gViewOption: how the Systems window loads the stored traps.
inline constexpr std::int32_t kViewOptionNotChosen = 13;
inline constexpr std::int32_t kViewOptionRecentTraps = 14;
inline constexpr std::int32_t kViewOptionNewTrapsOnly = 15;

struct ConsoleContext {
  // The trap manager's install folder (KxInstallPath); also the current folder.
  std::string gInstallPath;
  // "Debug" was on the command line; the debug log writes only then.
  bool gDebugMode = false;
  // The last arrangement of the child windows: 0 cascade, 1 tile horizontal, 2 tile vertical.
  std::int16_t gArrangeMode = 1;
  // Rows a trap window holds at most (MaxViewTraps); the configuration dialog changes it.
  std::int32_t gMaxViewTraps = 1000;
  // kViewOptionNotChosen until the user answers; every value but kViewOptionNewTrapsOnly
  // loads the recent traps.
  std::int32_t gViewOption = kViewOptionNotChosen;
  // Local-time offset in seconds: a trap's local time is its UTC time minus this.
  std::int32_t gTimeZoneBias = 0;
  // Traps counted by the Systems window.
  std::int32_t gTotalTraps = 0;
  // The console is closing: trap windows skip their own acknowledge question.
  bool gMainUnloading = false;
  // At close, some system of the Systems window shows traps.
  bool gTrapsPending = false;
  // The answer to the acknowledge question at exit: 6 Yes, 7 No.
  std::int16_t gExitAckAnswer = 7;
  // Exclusive upper bound of EventTime for the acknowledgement at exit.
  std::int32_t gAckBeforeTime = 0;
  // Of the second gAckBeforeTime itself, the traps up to this SequenceNumber were delivered by
  // the live feed (and shown), so the exit acknowledges them too; 0: none.
  std::int32_t gAckThroughSequence = 0;
};

}  // namespace cvd::console
