// Texts that come back from libraries and system calls in fixed-size, NUL-filled buffers.
#pragma once

#include <string>
#include <string_view>

namespace cvd {

// The text before the first NUL character; the whole text when it holds none.
inline std::string StripAtNul(std::string_view text) {
  return std::string(text.substr(0, text.find('\0')));
}

}  // namespace cvd
