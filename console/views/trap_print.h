// The print file of a trap-list window: every row of the window written to WindowPrint.txt in
// the install folder (lines ending CR LF, parts joined by tabs) and opened in the text viewer,
// which serves the console as its print preview.
#pragma once

#include <deque>
#include <string>

#include "console/common/busy_indicator.h"
#include "console/common/console_context.h"
#include "console/traps/trap_caches.h"
#include "console/views/trap_row.h"
#include "ui/clock.h"
#include "ui/launcher.h"
#include "ui/prompt.h"

namespace cvd::console {

inline constexpr const char* kPrintFileName = "WindowPrint.txt";
inline constexpr const char* kGeneratingText = "Generating...";
// The viewer runs as <viewer> <file>; CVD_TEXT_VIEWER names another program than this one.
inline constexpr const char* kDefaultTextViewer = "xdg-open";
inline constexpr const char* kTextViewerVariable = "CVD_TEXT_VIEWER";

// The text viewer this console is configured with.
std::string TextViewer();

// The print file's whole text for a window captioned `caption`, generated at `generatedOn`.
std::string PrintFileText(const std::string& caption, const std::string& generatedOn,
                          const std::deque<TrapRow>& rows, const traps::TrapCaches& caches);

struct PrintSeams {
  const traps::TrapCaches& caches;
  const ConsoleContext& context;  // gInstallPath, gTimeZoneBias
  ui::Prompt& prompt;
  BusyIndicator& busy;
  const ui::Clock& clock;
  ui::Launcher& launcher;
  std::string viewer;
  ui::Pump pump = {};  // keeps the window painted while the viewer is waited for
};

// Printable: writes the file and hands it to the viewer, waiting as Launcher::handOff does. A
// file that cannot be written, or a viewer that does not start or cannot open it (the
// desktop's opener finding no text editor), is said in a message box, with why.
void Printable(const std::string& caption, const std::deque<TrapRow>& rows, const PrintSeams& s);

}  // namespace cvd::console
