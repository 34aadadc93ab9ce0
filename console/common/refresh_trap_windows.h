// Repaints the live trap windows and the Systems window of the main window at once, last
// opened first; history windows are left alone.
#pragma once

class QMdiArea;

namespace cvd::console {

void RefreshTrapWindows(const QMdiArea& mainArea);

}  // namespace cvd::console
