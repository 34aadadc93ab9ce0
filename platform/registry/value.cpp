/*
 * Builds registry values as a type with raw bytes and decodes those bytes again. Factories and
 * readers must agree on the layout: text ends with a NUL, a DWORD is four bytes with the lowest
 * first, and a list is a run of NUL-ended items closed by one more NUL. The readers check the type
 * first and return nothing for one they do not decode, so a caller may try them on any value.
 */
#include <algorithm>
#include <cctype>

#include "platform/registry/registry.h"

namespace cvd::reg {
namespace {

Value TextValue(ValueType type, std::string_view text) {
  Value v{type, {}};
  v.data.reserve(text.size() + 1);
  v.data.assign(text.begin(), text.end());
  v.data.push_back(0);
  return v;
}

}  // namespace

std::string_view HiveName(Hive hive) {
  return hive == Hive::LocalMachine ? "HKEY_LOCAL_MACHINE" : "HKEY_CURRENT_USER";
}

// Only `name` is folded to upper case, so the wanted spellings must be upper case already: "hklm"
// matches "HKLM". Lengths are compared too, so a mere prefix such as "HK" gives nothing.
std::optional<Hive> ParseHive(std::string_view name) {
  auto is = [&](std::string_view want) {
    return std::equal(name.begin(), name.end(), want.begin(), want.end(),
                      [](char a, char b) { return std::toupper((unsigned char)a) == b; });
  };
  if (is("HKLM") || is("HKEY_LOCAL_MACHINE")) return Hive::LocalMachine;
  if (is("HKCU") || is("HKEY_CURRENT_USER")) return Hive::CurrentUser;
  return std::nullopt;
}

Value Value::String(std::string_view text) { return TextValue(ValueType::String, text); }

Value Value::ExpandString(std::string_view text) {
  return TextValue(ValueType::ExpandString, text);
}

Value Value::Dword(std::uint32_t number) {
  // 0x12345678 is stored as 78 56 34 12, whatever the byte order of the machine.
  return Value{ValueType::Dword,
               {std::uint8_t(number), std::uint8_t(number >> 8), std::uint8_t(number >> 16),
                std::uint8_t(number >> 24)}};
}

// Items must not be empty: {"a", "", "b"} reads back as {"a"}, because strings() takes the lone
// NUL for the end of the list.
Value Value::MultiString(const std::vector<std::string>& items) {
  Value v{ValueType::MultiString, {}};
  for (const auto& item : items) {
    v.data.insert(v.data.end(), item.begin(), item.end());
    v.data.push_back(0);
  }
  v.data.push_back(0);
  return v;
}

Value Value::Binary(std::vector<std::uint8_t> bytes) {
  return Value{ValueType::Binary, std::move(bytes)};
}

std::optional<std::string> Value::text() const {
  if (type != ValueType::String && type != ValueType::ExpandString) return std::nullopt;
  // Data without a NUL is taken whole, as the search then stops at the end.
  auto end = std::find(data.begin(), data.end(), std::uint8_t{0});
  return std::string(data.begin(), end);
}

std::optional<std::uint32_t> Value::dword() const {
  if (type != ValueType::Dword || data.size() != 4) return std::nullopt;
  return std::uint32_t(data[0]) | std::uint32_t(data[1]) << 8 | std::uint32_t(data[2]) << 16 |
         std::uint32_t(data[3]) << 24;
}

std::optional<std::vector<std::string>> Value::strings() const {
  if (type != ValueType::MultiString) return std::nullopt;
  // Items end with a NUL each and the list with an empty item; a list whose end marker is
  // missing still yields every item it has.
  std::vector<std::string> items;
  auto it = data.begin();
  while (it != data.end()) {
    auto end = std::find(it, data.end(), std::uint8_t{0});
    if (end == it) break;
    items.emplace_back(it, end);
    // An item that runs to the end of the data has no NUL to step over; adding one would leave the
    // range.
    it = end == data.end() ? end : end + 1;
  }
  return items;
}

}  // namespace cvd::reg
