// Texts the category windows share: the console's title on their message boxes, the
// sentence that sends the user to support, and what the wizard and the manager say of a
// category whose trap group exists already.
#pragma once

#include <string>

#include "console/settings/console_names.h"

namespace cvd::categories {

inline constexpr const char* kConsoleTitle = console::kProgramTitle;
inline constexpr const char* kSupportSentence =
    "If the problem persists, please contact your support representative.";

// A new category's trap group "<name>_Trap" exists already.
inline std::string TrapGroupExistsText(const std::string& category) {
  return "This group viz. '" + category + "_Trap' already exists.";
}

}  // namespace cvd::categories
