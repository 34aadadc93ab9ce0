#include "db/odbc/text_value.h"

#include <gtest/gtest.h>

namespace {

using cvd::db::CutUtf8;
using cvd::db::ToValidUtf8;

TEST(ToValidUtf8, KeepsValidTextAndReadsStrayBytesAsWindows1252) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"plain text", "plain text"},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
      {"caf\xE9", "caf\xC3\xA9"},    // Latin-1 e-acute
      {"\x80 5", "\xE2\x82\xAC 5"},  // Windows-1252 euro sign
      {std::string("a\0b", 3),
       "a\xEF\xBF\xBD"
       "b"},                                             // NUL cannot be stored
      {"\xC3", "\xC3\x83"},                              // sequence cut short at the end
      {"\xE2\x82", "\xC3\xA2\xE2\x80\x9A"},              // two bytes of a three-byte sequence
      {"\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC"},  // encoded surrogate is not UTF-8
      {"\xC0\xAF", "\xC3\x80\xC2\xAF"},                  // overlong form
      {"\xFF\xFE", "\xC3\xBF\xC3\xBE"},
  };
  for (const auto& c : cases) EXPECT_EQ(ToValidUtf8(c.in), c.out) << c.in;
}

TEST(CutUtf8, EndsOnACharacterBoundary) {
  std::string euros;
  for (int i = 0; i < 100; ++i) euros += "\xE2\x82\xAC";  // 300 bytes
  EXPECT_EQ(CutUtf8(euros, 255).size(), 255u);            // 85 whole characters
  EXPECT_EQ(CutUtf8("a" + euros, 255).size(), 253u);      // the 86th would be split
  EXPECT_EQ(CutUtf8(std::string(300, 'x'), 255), std::string(255, 'x'));
  EXPECT_EQ(CutUtf8("short", 255), "short");
}

TEST(CutUtf8Characters, CountsCharactersNotBytes) {
  const auto repeat = [](const std::string& piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += piece;
    return text;
  };
  const std::string cyrillic = "\xD0\x96";       // two bytes
  const std::string euro = "\xE2\x82\xAC";       // three bytes
  const std::string emoji = "\xF0\x9F\x98\x80";  // four bytes
  struct Case {
    std::string in, out;
  } cases[] = {
      {repeat(cyrillic, 200), repeat(cyrillic, 200)},  // 400 bytes, kept whole
      {repeat(cyrillic, 300), repeat(cyrillic, 255)},
      {repeat(euro, 255), repeat(euro, 255)},
      {repeat(emoji, 256), repeat(emoji, 255)},
      {"a" + repeat(euro, 300), "a" + repeat(euro, 254)},
      {std::string(255, 'x'), std::string(255, 'x')},
      {std::string(256, 'x'), std::string(255, 'x')},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in.size());
    EXPECT_EQ(cvd::db::CutUtf8Characters(c.in, cvd::db::kTextColumnCharacters), c.out);
  }
}

}  // namespace
