// The path of the running shell, which an install writes as the service's program.
#pragma once

#include <optional>
#include <string>

namespace cvd::services {

// The shell's own executable; nullopt (with the last error set) when it cannot be read.
std::optional<std::string> ShellOwnPath();

}  // namespace cvd::services
