/*
 * Builds the view-option prompt's texts from plain numbers and turns the user's choice into an
 * option code; no state is kept, so each result depends on the arguments alone.
 */
#include "console/views/view_options_logic.h"

#include "console/common/console_context.h"

namespace cvd::console {

std::string ViewOptionsMessage(std::int32_t count) {
  return "There are " + std::to_string(count) +
         " unacknowledged traps. Loading all may cause delay.\rPlease select a view option.";
}

std::string RecentTrapsCaption(std::int32_t limit) {
  return "Load Recent Traps (upto maximum traps view limit, currently: " + std::to_string(limit) +
         ")";
}

std::int32_t ViewOptionOnOk(bool recentSelected) {
  return recentSelected ? kViewOptionRecentTraps : kViewOptionNewTrapsOnly;
}

}  // namespace cvd::console
