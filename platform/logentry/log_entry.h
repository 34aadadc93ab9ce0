// The log-entry format shared by the receiver, its host and the network-inventory library:
// "[%s %s]\n%s" with the local date as MM/DD/YY, the local time as HH:MM:SS and the message,
// which carries its own line end.
#pragma once

#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>

namespace cvd {

// The entry for a message written at `when`, in local time.
std::string FormatLogEntry(std::string_view message, std::time_t when);

// Appends one entry to the file (created when missing) in a single write, so entries of
// several threads or processes never interleave. False when the file cannot be written.
bool AppendLogEntry(const std::filesystem::path& file, std::string_view message,
                    std::time_t when = std::time(nullptr));

}  // namespace cvd
