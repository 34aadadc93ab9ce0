/*
 * Converts between SNMP bindings and the fixed-size text fields of an _smObj. Both directions
 * choose the conversion by the syntax tag and accept the same set of types, so a value read as
 * text can be written back under the type it came with. Numbers are range-checked on the way out,
 * and texts are cut to their field on the way in.
 */
#include "radio/api/value_text.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "snmp/snmp_ip_address.h"

namespace cvd::radio {

using namespace cvd::snmp;

// size must be at least 1, since size - 1 would wrap for 0. A 300-character text in a 256-byte
// field keeps 255 characters and the NUL.
void CopyText(char* field, std::size_t size, std::string_view text) {
  std::size_t length = std::min(text.size(), size - 1);
  std::memcpy(field, text.data(), length);
  field[length] = '\0';
}

// The view points into the field, so it must not outlive it. A field without a NUL yields all of
// its size bytes.
std::string_view FieldText(const char* field, std::size_t size) {
  return {field, strnlen(field, size)};
}

namespace {

bool IsUnsigned32(std::uint8_t syntax) {
  return syntax == kSyntaxCounter32 || syntax == kSyntaxGauge32 || syntax == kSyntaxTimeTicks ||
         syntax == kSyntaxUInteger32;
}

// The number at the start of text as atol reads it (leading blanks and a sign, no number is
// 0, decimal only), when it lies within low..high; nothing when it does not, so that a value
// is never sent wrapped into another one.
std::optional<long long> NumberIn(const std::string& text, long long low, long long high) {
  // strtoll sets errno on overflow but does not clear it on success, so an earlier ERANGE would
  // otherwise reject a good number.
  errno = 0;
  long long value = std::strtoll(text.c_str(), nullptr, 10);
  if (errno == ERANGE || value < low || value > high) return std::nullopt;
  return value;
}

}  // namespace

int ObjectFromVarbind(const SnmpVarbind& varbind, _smObj& object) {
  std::uint8_t syntax = varbind.syntax();
  object.type = syntax;
  std::string text;
  if (syntax == kSyntaxInteger) {
    text = std::to_string(varbind.GetInteger());
  } else if (syntax == kSyntaxOctetString || syntax == kSyntaxObjectId) {
    text = varbind.GetText();
  } else if (syntax == kSyntaxIpAddress) {
    text = varbind.GetIpAddress().ToText();
  } else if (IsUnsigned32(syntax)) {
    text = std::to_string(varbind.GetUnsigned());
  } else {
    return kZarnUnsupportedType;
  }
  CopyText(object.value, sizeof object.value, text);
  return kZarnSuccess;
}

int VarbindFromObject(const _smObj& object, SnmpVarbind& varbind) {
  std::uint8_t syntax = static_cast<std::uint8_t>(object.type & 0xFF);
  std::string value(FieldText(object.value, sizeof object.value));
  // The binding is filled step by step, so after a failure it is incomplete and must be dropped,
  // as SetObjects does.
  varbind.SetOid(FieldText(object.oid, sizeof object.oid));
  varbind.SetSyntax(syntax);
  if (syntax == kSyntaxInteger) {
    auto number = NumberIn(value, INT32_MIN, INT32_MAX);
    if (!number) return kZarnBadArgument;
    // The cast keeps the two's complement bits: -1 is passed as 0xFFFFFFFF.
    varbind.SetValue32(static_cast<std::uint32_t>(*number));
  } else if (syntax == kSyntaxOctetString || syntax == kSyntaxObjectId) {
    varbind.SetValue(std::string_view(value));
  } else if (syntax == kSyntaxIpAddress) {
    SnmpIpAddress address;
    ParseIpv4Text(value, address);
    varbind.SetIpAddress(address);
  } else if (IsUnsigned32(syntax)) {
    // "4294967296" is one above the range and is refused, where a plain cast would have sent 0.
    auto number = NumberIn(value, 0, UINT32_MAX);
    if (!number) return kZarnBadArgument;
    varbind.SetValue32(static_cast<std::uint32_t>(*number));
  } else {
    return kZarnUnsupportedType;
  }
  return kZarnSuccess;
}

}  // namespace cvd::radio
