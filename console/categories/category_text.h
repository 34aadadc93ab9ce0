// Texts the category windows share: the console's title on their message boxes and the
// sentence that sends the user to support.
#pragma once

#include "console/settings/console_names.h"

namespace cvd::categories {

inline constexpr const char* kConsoleTitle = console::kProgramTitle;
inline constexpr const char* kSupportSentence =
    "If the problem persists, please contact your support representative.";

}  // namespace cvd::categories
