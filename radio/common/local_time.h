// Local date and time as text, the one way the radio programs write them (log stamps, Date/Time
// columns).
#pragma once

#include <ctime>
#include <string>

namespace cvd::radio {

// `when` in local time, formatted by strftime's `format`.
std::string LocalTimeText(std::time_t when, const char* format);

}  // namespace cvd::radio
