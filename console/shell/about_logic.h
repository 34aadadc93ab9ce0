// What the about box (frmAbout) shows, free of any window.
#pragma once

#include <string>

#include "platform/registry/registry.h"

namespace cvd::console {

inline constexpr const char* kApplicationFrameCaption = "Kestrion Manager Console:";
inline constexpr const char* kVersionValue = "KxVersion";
// The console's own version (major, minor, revision), shown when KxVersion is not stored.
inline constexpr int kConsoleVersion[3] = {1, 0, 0};

// "Version: " followed by KxVersion of the Manager key when the value exists, else by the
// console's own version as major.minor.revision.
std::string AboutVersionText(const reg::Registry& registry);

}  // namespace cvd::console
