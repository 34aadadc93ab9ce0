/*
 * Converts registry values between their stored bytes and three text forms: the data typed on the
 * command line, the data column of a query and a line of an export file. One table of type names
 * serves both naming and parsing. The functions keep no state; ParseData reports bad input through
 * an empty result and a message, while the writing functions have a hex form to fall back on for
 * data that does not fit its type.
 */
#include "platform/reg/value_text.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>

#include "platform/text/hex_text.h"

namespace cvd::regtool {
namespace {

using reg::Value;
using reg::ValueType;

// Searched in both directions. REG_NONE is listed for display only; ParseTypeName skips it.
constexpr struct {
  ValueType type;
  const char* name;
} kTypeNames[] = {
    {ValueType::String, "REG_SZ"},
    {ValueType::ExpandString, "REG_EXPAND_SZ"},
    {ValueType::Binary, "REG_BINARY"},
    {ValueType::Dword, "REG_DWORD"},
    {ValueType::MultiString, "REG_MULTI_SZ"},
    {ValueType::None, "REG_NONE"},
};

// The four-iterator std::equal is false for texts of different length, so a prefix does not match.
// The casts matter because toupper is undefined for negative char values.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::toupper((unsigned char)x) == std::toupper((unsigned char)y);
  });
}

// A text that an export file can hold between quotes: NUL-terminated, with no other NUL and
// no control character.
bool PlainText(const Value& value) {
  // The test for empty data must come first: back() and end() - 1 need at least one byte. UTF-8
  // bytes from 0x80 up pass, while an inner NUL fails the test for c < 0x20.
  if (value.type != ValueType::String || value.data.empty() || value.data.back() != 0) return false;
  return std::none_of(value.data.begin(), value.data.end() - 1,
                      [](std::uint8_t c) { return c < 0x20; });
}

std::string Quoted(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    // Escaping both characters keeps an inner quote from ending the text: C:\x becomes "C:\\x".
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out + "\"";
}

}  // namespace

std::string TypeName(ValueType type) {
  for (const auto& entry : kTypeNames)
    if (entry.type == type) return entry.name;
  // An unlisted type 11 gives REG_0xB, which ParseTypeName does not accept back.
  char buffer[24];
  std::snprintf(buffer, sizeof buffer, "REG_0x%X", unsigned(type));
  return buffer;
}

std::optional<ValueType> ParseTypeName(std::string_view name) {
  for (const auto& entry : kTypeNames)
    if (entry.type != ValueType::None && EqualsIgnoringCase(name, entry.name)) return entry.type;
  return std::nullopt;
}

std::string QueryText(const Value& value) {
  if (auto text = value.text()) return *text;
  // A REG_DWORD whose data is not exactly 4 bytes yields no number here and ends up as hex bytes
  // below.
  if (auto number = value.dword()) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%x", *number);
    return buffer;
  }
  if (auto items = value.strings()) {
    std::string out;
    for (std::size_t i = 0; i < items->size(); ++i) out += (i ? "\\0" : "") + (*items)[i];
    return out;
  }
  return HexBytes(value.data);
}

std::optional<Value> ParseData(ValueType type, std::string_view data, std::string_view separator,
                               std::string& error) {
  switch (type) {
    case ValueType::String:
      return Value::String(data);
    case ValueType::ExpandString:
      return Value::ExpandString(data);
    case ValueType::Dword: {
      // Empty data counts as 0 rather than as an error.
      if (data.empty()) return Value::Dword(0);
      int base = 10;
      // A bare 0x is too short for this test, stays decimal and is refused at the x.
      if (data.size() > 2 && data[0] == '0' && (data[1] == 'x' || data[1] == 'X')) {
        base = 16;
        data.remove_prefix(2);
      }
      std::uint32_t number = 0;
      auto [end, ec] = std::from_chars(data.data(), data.data() + data.size(), number, base);
      // from_chars takes no sign for an unsigned type and reports overflow in ec. It stops quietly
      // at the first foreign character, so 12x is caught only by comparing end.
      if (ec != std::errc() || end != data.data() + data.size()) {
        error =
            "Invalid REG_DWORD data: a number from 0 to 4294967295 (or 0x0 to 0xffffffff) is "
            "expected.";
        return std::nullopt;
      }
      return Value::Dword(number);
    }
    case ValueType::MultiString: {
      std::vector<std::string> items;
      while (!data.empty()) {
        // Searching for an empty separator would match at position 0 and make every item empty;
        // instead the whole text becomes one item.
        std::size_t end = separator.empty() ? std::string_view::npos : data.find(separator);
        std::string_view item = data.substr(0, end);
        if (item.empty()) {
          error = "Invalid REG_MULTI_SZ data: an item between two separators is empty.";
          return std::nullopt;
        }
        items.emplace_back(item);
        if (end == std::string_view::npos) break;
        data.remove_prefix(end + separator.size());
        // Without this test the loop would simply end, and a trailing separator would pass
        // unnoticed. Empty data never gets here and gives an empty list.
        if (data.empty()) {
          error = "Invalid REG_MULTI_SZ data: it ends with a separator.";
          return std::nullopt;
        }
      }
      return Value::MultiString(items);
    }
    case ValueType::Binary: {
      std::vector<std::uint8_t> bytes;
      if (data.size() % 2 != 0) {
        error = "Invalid REG_BINARY data: an even number of hexadecimal digits is expected.";
        return std::nullopt;
      }
      for (std::size_t i = 0; i < data.size(); i += 2) {
        std::uint8_t byte = 0;
        auto [end, ec] = std::from_chars(data.data() + i, data.data() + i + 2, byte, 16);
        // The end test catches a pair such as 1g, where from_chars succeeds after one digit.
        if (ec != std::errc() || end != data.data() + i + 2) {
          error = "Invalid REG_BINARY data: only hexadecimal digits are allowed.";
          return std::nullopt;
        }
        bytes.push_back(byte);
      }
      return Value::Binary(std::move(bytes));
    }
    default:
      error = "This value type cannot be written.";
      return std::nullopt;
  }
}

std::string ExportLine(std::string_view name, const Value& value) {
  std::string line = name.empty() ? std::string("@") : Quoted(name);
  line += '=';
  // PlainText has established the type, so text() holds a value here.
  if (PlainText(value)) return line + Quoted(*value.text());
  if (auto number = value.dword()) {
    char buffer[24];
    std::snprintf(buffer, sizeof buffer, "dword:%08x", *number);
    return line + buffer;
  }
  // Whatever has no readable form is written as bytes with its type number: a REG_EXPAND_SZ as
  // hex(2):, a REG_SZ with control characters as hex(1):. Only REG_BINARY goes without the number.
  const std::string bytes = HexBytes(value.data, ",", HexCase::Lower);
  if (value.type == ValueType::Binary) return line + "hex:" + bytes;
  char type[24];
  std::snprintf(type, sizeof type, "hex(%x):", unsigned(value.type));
  return line + type + bytes;
}

}  // namespace cvd::regtool
