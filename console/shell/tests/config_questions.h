// The question the configuration dialog asks on OK, as the user reads it: what changed, then
// whether to go on. Shared by the logic's and the window's tests.
#pragma once

#include <string>

#include "ui/prompt.h"

namespace cvd::console::testing {

inline const std::string kIntervalsText =
    "You have changed acknowledge or purge frequency. This requires Kestrion Manager service to be "
    "restarted.";
inline const std::string kLimitText =
    "\rYou have changed the limit for maximum traps shown. You have to restart this program for "
    "this configuration to be applied.";

inline ui::Message Question(const std::string& text) {
  return {"Kestrion", text + "\r\rDo you want to continue?", ui::Icon::Question,
          ui::Buttons::YesNo};
}

}  // namespace cvd::console::testing
