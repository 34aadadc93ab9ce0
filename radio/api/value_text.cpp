#include "radio/api/value_text.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "snmp/snmp_ip_address.h"

namespace cvd::radio {

using namespace cvd::snmp;

void CopyText(char* field, std::size_t size, std::string_view text) {
  std::size_t length = std::min(text.size(), size - 1);
  std::memcpy(field, text.data(), length);
  field[length] = '\0';
}

std::string_view FieldText(const char* field, std::size_t size) {
  return {field, strnlen(field, size)};
}

namespace {

bool IsUnsigned32(std::uint8_t syntax) {
  return syntax == kSyntaxCounter32 || syntax == kSyntaxGauge32 || syntax == kSyntaxTimeTicks ||
         syntax == kSyntaxUInteger32;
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
  varbind.SetOid(FieldText(object.oid, sizeof object.oid));
  varbind.SetSyntax(syntax);
  if (syntax == kSyntaxInteger) {
    // As atol does: leading blanks and a sign, text without a number is 0.
    varbind.SetValue32(static_cast<std::uint32_t>(std::strtoll(value.c_str(), nullptr, 10)));
  } else if (syntax == kSyntaxOctetString || syntax == kSyntaxObjectId) {
    varbind.SetValue(std::string_view(value));
  } else if (syntax == kSyntaxIpAddress) {
    SnmpIpAddress address;
    ParseIpv4Text(value, address);
    varbind.SetIpAddress(address);
  } else if (IsUnsigned32(syntax)) {
    varbind.SetValue32(static_cast<std::uint32_t>(std::strtoull(value.c_str(), nullptr, 10)));
  } else {
    return kZarnUnsupportedType;
  }
  return kZarnSuccess;
}

}  // namespace cvd::radio
