#include "mib/mosy/smi_messages.h"

#include <array>
#include <cstdio>
#include <string_view>

namespace cvd::mosy {
namespace {

// Major errors that vendor modules commonly carry and that other MIB tools accept: the parser
// still builds the definitions they concern, so the module compiles with a warning.
constexpr std::array<std::string_view, 5> kToleratedTags = {
    kUnknownLabelTag,               // costs only the definitions below it, reported one by one
    "index-illegal-basetype",       // an SMIv1 type such as Counter in an SMIv2 index
    "index-element-enum-negative",  // a negative enumeration in an index
    "index-element-range-negative",
    "last-subid-zero",  // an SMIv1 TRAP-TYPE with the number 0
};

std::string Escaped(unsigned char byte) {
  char text[5];
  std::snprintf(text, sizeof text, "\\x%02X", byte);
  return text;
}

// The length of the valid UTF-8 sequence starting at `pos`, or 0.
std::size_t Utf8Length(const std::string& text, std::size_t pos) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char lead = byte(pos);
  std::size_t length = lead < 0x80                    ? 1
                       : lead >= 0xC2 && lead <= 0xDF ? 2
                       : lead >= 0xE0 && lead <= 0xEF ? 3
                       : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                      : 0;
  if (length == 0 || pos + length > text.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(pos + i) & 0xC0) != 0x80) return 0;
  }
  // Overlong forms, surrogates and values above U+10FFFF are not valid either.
  if (lead == 0xE0 && byte(pos + 1) < 0xA0) return 0;
  if (lead == 0xED && byte(pos + 1) > 0x9F) return 0;
  if (lead == 0xF0 && byte(pos + 1) < 0x90) return 0;
  if (lead == 0xF4 && byte(pos + 1) > 0x8F) return 0;
  return length;
}

}  // namespace

bool IsSerious(const SmiMessage& message, bool ownFile) {
  if (message.severity <= 0) return true;
  if (!ownFile || message.severity != 1) return false;
  for (std::string_view tag : kToleratedTags) {
    if (message.tag == tag) return false;
  }
  return true;
}

bool IsSyntaxError(const SmiMessage& message) {
  return message.severity <= 1 && (message.tag == "internal-other" || message.tag == "lexical");
}

bool IsNonAsciiComplaint(const SmiMessage& message) { return message.tag == "char-illegal-string"; }

std::string LogLine(const SmiMessage& message, bool serious) {
  std::string text = std::string(serious ? "Error: " : "Warning: ") + message.file + ":" +
                     std::to_string(message.line) + ": " + message.text + "\n";
  return ValidUtf8(text);
}

std::string MissingModuleLine(const std::string& mibFile, const std::string& module) {
  return ValidUtf8("Error: " + mibFile + ": module " + module +
                   " is in none of the MIB folders.\n");
}

std::string ValidUtf8(const std::string& text) {
  std::string out;
  for (std::size_t pos = 0; pos < text.size();) {
    std::size_t length = Utf8Length(text, pos);
    if (length == 0) {
      out += Escaped(static_cast<unsigned char>(text[pos++]));
      continue;
    }
    out.append(text, pos, length);
    pos += length;
  }
  return out;
}

std::string NonAsciiExcerpt(const std::string& text, std::size_t room) {
  std::size_t first = 0;
  while (first < text.size() && static_cast<unsigned char>(text[first]) < 0x80) ++first;
  if (first == text.size()) return {};
  std::size_t start = first > room / 3 ? first - room / 3 : 0;
  std::string out = start > 0 ? "..." : "";
  std::size_t shown = 0;
  std::size_t pos = start;
  for (; pos < text.size() && shown < room; ++pos, ++shown) {
    unsigned char c = static_cast<unsigned char>(text[pos]);
    if (c >= 0x80) {
      out += Escaped(c);
    } else if (c < 0x20) {
      out += ' ';
    } else {
      out += static_cast<char>(c);
    }
  }
  if (pos < text.size()) out += "...";
  return out;
}

}  // namespace cvd::mosy
