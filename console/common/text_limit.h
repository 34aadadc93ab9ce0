// The length limits of the console's text boxes count characters, while the texts are UTF-8.
#pragma once

#include <cstddef>
#include <string>

namespace cvd::console {

// Cuts UTF-8 `text` to at most `count` characters, never inside one.
inline void KeepCharacters(std::string& text, std::size_t count) {
  std::size_t seen = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;  // continuation byte
    if (seen++ == count) {
      text.resize(i);
      return;
    }
  }
}

}  // namespace cvd::console
