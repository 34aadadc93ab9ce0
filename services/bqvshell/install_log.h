// bqvshell's install log: bqvinstlog.txt in the current folder, one line per message,
// "[MM/DD/YY HH:MM:SS] <message>" in local time.
#pragma once

#include <ctime>
#include <string>

namespace cvd::services {

inline constexpr char kInstallLogName[] = "bqvinstlog.txt";

std::string FormatInstallLogLine(const std::string& message, std::time_t when);
// Appends one line; a log that cannot be written loses the line.
void WriteInstallLog(const std::string& message);

}  // namespace cvd::services
