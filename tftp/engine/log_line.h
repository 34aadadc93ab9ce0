// The server's log line: "[%d-%b-%Y %H:%M:%S]", a blank and the text, in local time.
#pragma once

#include <ctime>
#include <string>

namespace cvd::tftp {

std::string FormatLogLine(const std::string& text, std::time_t when);

// A client's text made safe for one log line: control characters become \xNN.
std::string EscapeForLog(const std::string& text);

}  // namespace cvd::tftp
