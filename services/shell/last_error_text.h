// The text of the calling thread's last error for the shells' messages.
#pragma once

#include <cstddef>
#include <string>

namespace cvd::services {

// "<message> (0x<code>)" for the last error; empty when the code has no message or the text
// would not fit a buffer of `size` characters with 14 to spare.
std::string FormatLastError(std::size_t size = 256);

}  // namespace cvd::services
