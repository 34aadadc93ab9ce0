// The view-option prompt (frmViewOptions): asked once, at the Systems window's first reset,
// when more traps are unacknowledged than a trap window shows. Free of any window.
#pragma once

#include <cstdint>
#include <string>

namespace cvd::console {

inline constexpr const char* kViewOptionsCaption = "Select View Option";
inline constexpr const char* kViewOptionsNote =
    "All traps have been logged and you can view them at any time using   [Reports | Report / "
    "History].";

// lblMsg for `count` unacknowledged traps.
std::string ViewOptionsMessage(std::int32_t count);
// The caption of the first option for the view limit `limit`.
std::string RecentTrapsCaption(std::int32_t limit);
// gViewOption after OK: 14 with the first option selected, else 15.
std::int32_t ViewOptionOnOk(bool recentSelected);

}  // namespace cvd::console
