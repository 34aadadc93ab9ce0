// Bytes written as hexadecimal digits: plain hex dumps ("30 27 02 01") and percent-encoding
// ("Print%20Room"), so every place that shows or escapes bytes spells them one way.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace cvd {

enum class HexCase { Upper, Lower };

// Appends the byte's two hex digits ("0A" or "0a").
void AppendHexByte(std::string& out, std::uint8_t byte, HexCase letters = HexCase::Upper);

// Two hex digits per byte with `separator` between bytes (none after the last):
// {0x30, 0x0A} gives "300A", or "30 0A" with the separator " ".
std::string HexBytes(std::span<const std::uint8_t> bytes, std::string_view separator = {},
                     HexCase letters = HexCase::Upper);

// ASCII letters and digits, and the bytes listed in `keep`, stay as they are; every other
// byte becomes '%' and its two upper-case hex digits. Whatever the text holds, the result
// holds only those characters and '%'.
std::string PercentEncoded(std::string_view text, std::string_view keep);

}  // namespace cvd
