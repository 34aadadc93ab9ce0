#include "db/odbc/text_value.h"

#include <cstdint>

namespace cvd::db {

namespace {

// Windows-1252 characters for 0x80-0x9F; the five unassigned bytes keep their C1 code point.
constexpr char32_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Length of the well-formed UTF-8 sequence that starts at text[i], or 0 when there is none.
std::size_t SequenceLength(std::string_view text, std::size_t i) {
  auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(text[k]); };
  std::uint8_t b0 = byte(i);
  if (b0 < 0x80) return b0 == 0 ? 0 : 1;
  std::size_t length = 0;
  std::uint8_t low = 0x80, high = 0xBF;  // allowed range of the second byte
  if (b0 >= 0xC2 && b0 <= 0xDF)
    length = 2;
  else if (b0 == 0xE0)
    length = 3, low = 0xA0;
  else if (b0 >= 0xE1 && b0 <= 0xEC)
    length = 3;
  else if (b0 == 0xED)
    length = 3, high = 0x9F;  // no surrogates
  else if (b0 >= 0xEE && b0 <= 0xEF)
    length = 3;
  else if (b0 == 0xF0)
    length = 4, low = 0x90;
  else if (b0 >= 0xF1 && b0 <= 0xF3)
    length = 4;
  else if (b0 == 0xF4)
    length = 4, high = 0x8F;
  else
    return 0;
  if (i + length > text.size()) return 0;
  if (byte(i + 1) < low || byte(i + 1) > high) return 0;
  for (std::size_t k = 2; k < length; ++k) {
    if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
  }
  return length;
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

char32_t StrayByteCharacter(std::uint8_t b) {
  if (b == 0) return 0xFFFD;
  if (b >= 0x80 && b <= 0x9F) return kCp1252High[b - 0x80];
  return b;  // 0xA0-0xFF: Windows-1252 equals Latin-1 there
}

}  // namespace

std::string ToValidUtf8(std::string_view text) {
  std::string out;
  AssignValidUtf8(out, text);
  return out;
}

void AssignValidUtf8(std::string& out, std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    // Plain ASCII (1-0x7F), nearly all of what traps carry, needs no closer look.
    if (static_cast<std::uint8_t>(text[i]) - 1u < 0x7Fu) {
      ++i;
      continue;
    }
    std::size_t n = SequenceLength(text, i);
    if (n == 0) break;
    i += n;
  }
  out.assign(text.substr(0, i));
  while (i < text.size()) {
    if (std::size_t n = SequenceLength(text, i)) {
      out.append(text.substr(i, n));
      i += n;
      continue;
    }
    AppendUtf8(out, StrayByteCharacter(static_cast<std::uint8_t>(text[i])));
    ++i;
  }
}

std::string CutUtf8(std::string text, std::size_t maxBytes) {
  if (text.size() <= maxBytes) return text;
  std::size_t end = maxBytes;
  // Step back over continuation bytes to the start of the character that would be split.
  while (end > 0 && (static_cast<std::uint8_t>(text[end]) & 0xC0) == 0x80) --end;
  text.resize(end);
  return text;
}

std::string CutUtf8Characters(std::string text, std::size_t maxCharacters) {
  if (text.size() <= maxCharacters) return text;  // never more characters than bytes
  std::size_t characters = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Every byte but a continuation byte starts a character.
    if ((static_cast<std::uint8_t>(text[i]) & 0xC0) == 0x80) continue;
    if (characters++ == maxCharacters) {
      text.resize(i);
      break;
    }
  }
  return text;
}

}  // namespace cvd::db
