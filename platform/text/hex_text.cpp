/*
 * Turns bytes into hex digits one byte at a time; the dump and the percent-encoding both build on
 * AppendHexByte.
 */
#include "platform/text/hex_text.h"

namespace cvd {
namespace {

// Fixed ranges instead of isalnum, whose answer depends on the locale.
bool IsAsciiAlnum(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

}  // namespace

void AppendHexByte(std::string& out, std::uint8_t byte, HexCase letters) {
  // The high four bits come first: 0x2F gives '2', then 'F'.
  const char* digits = letters == HexCase::Upper ? "0123456789ABCDEF" : "0123456789abcdef";
  out += digits[byte >> 4];
  out += digits[byte & 0x0F];
}

std::string HexBytes(std::span<const std::uint8_t> bytes, std::string_view separator,
                     HexCase letters) {
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i > 0) out += separator;
    AppendHexByte(out, bytes[i], letters);
  }
  return out;
}

std::string PercentEncoded(std::string_view text, std::string_view keep) {
  std::string out;
  // Unsigned, so 0xC3 stays 195 and not a negative number.
  for (unsigned char c : text) {
    if (IsAsciiAlnum(c) || keep.find(static_cast<char>(c)) != std::string_view::npos) {
      out += static_cast<char>(c);
      continue;
    }
    out += '%';
    AppendHexByte(out, c);
  }
  return out;
}

}  // namespace cvd
