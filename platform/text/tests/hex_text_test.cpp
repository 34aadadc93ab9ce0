// Hex digits of bytes: dumps with separators in both cases, and percent-encoding with the
// characters each caller keeps.
#include "platform/text/hex_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using cvd::HexBytes;
using cvd::HexCase;
using cvd::PercentEncoded;

TEST(HexBytes, DigitsWithTheSeparatorBetweenBytesOnly) {
  const std::vector<std::uint8_t> bytes = {0x30, 0x0A, 0xFF, 0x00};
  struct Case {
    std::string_view separator;
    HexCase letters;
    std::string expected;
  } cases[] = {
      {"", HexCase::Upper, "300AFF00"},
      {" ", HexCase::Upper, "30 0A FF 00"},
      {",", HexCase::Lower, "30,0a,ff,00"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(HexBytes(bytes, c.separator, c.letters), c.expected) << c.separator;
  EXPECT_EQ(HexBytes({}, " "), "");
  EXPECT_EQ(HexBytes(std::vector<std::uint8_t>{0x7F}, " "), "7F");
}

TEST(PercentEncoded, KeepsLettersDigitsAndTheCallersCharacters) {
  struct Case {
    std::string text;
    std::string_view keep;
    std::string expected;
  } cases[] = {
      {"Print Room", "-._~$", "Print%20Room"},
      {"C$", "-._~$", "C$"},
      {"../etc?x#y", "-._~$", "..%2Fetc%3Fx%23y"},
      {"a/b", "", "a%2Fb"},
      {"50%", "", "50%25"},
      {std::string("a\0b", 3), "", "a%00b"},
      // Bytes above ASCII are never letters, whatever the locale says.
      {"caf\xC3\xA9", "", "caf%C3%A9"},
      {"x.y-z_w", "_-.", "x.y-z_w"},
      {"x.y", "_-", "x%2Ey"},
  };
  for (const auto& c : cases) EXPECT_EQ(PercentEncoded(c.text, c.keep), c.expected) << c.text;
}

}  // namespace
