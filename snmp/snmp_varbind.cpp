#include "snmp/snmp_varbind.h"

#include <algorithm>

#include "snmp/oid_text.h"
#include "snmp/snmp_exceptions.h"

namespace cvd::snmp {

void SnmpVarbind::RequireSyntax(std::initializer_list<std::uint8_t> allowed) const {
  if (std::find(allowed.begin(), allowed.end(), syntax_) == allowed.end()) {
    throw SnmpExceptions::kWrongSyntax;
  }
}

std::int32_t SnmpVarbind::GetInteger() const {
  RequireSyntax({kSyntaxInteger});
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(value_));
}

std::uint32_t SnmpVarbind::GetUnsigned() const {
  RequireSyntax({kSyntaxCounter32, kSyntaxGauge32, kSyntaxTimeTicks, kSyntaxUInteger32});
  return static_cast<std::uint32_t>(value_);
}

std::uint64_t SnmpVarbind::GetCounter64() const {
  RequireSyntax({kSyntaxCounter64});
  return value_;
}

const SnmpIpAddress& SnmpVarbind::GetIpAddress() const {
  RequireSyntax({kSyntaxIpAddress});
  return ipAddress_;
}

std::string SnmpVarbind::GetText() const {
  RequireSyntax({kSyntaxOctetString, kSyntaxObjectId, kSyntaxOpaque, kSyntaxNsapAddress});
  std::string_view text = octets_.text();
  return std::string(text.substr(0, text.find('\0')));
}

SnmpBytes SnmpVarbind::GetOctets() const {
  RequireSyntax({kSyntaxBitString, kSyntaxOctetString, kSyntaxOpaque, kSyntaxNsapAddress});
  return SnmpBytes(octets_.bytes().begin(), octets_.bytes().end());
}

void SnmpVarbind::SetOid(std::string_view text) {
  if (!ValidateOidText(text)) throw SnmpExceptions::kMalformed;
  oid_.assign(text.data(), text.size());
}

void SnmpVarbind::SetValue(std::string_view text) {
  if (syntax_ == kSyntaxObjectId && !ValidateOidText(text)) throw SnmpExceptions::kMalformed;
  octets_.assign(text.data(), text.size());
}

void SnmpVarbind::SetValue(std::span<const std::uint8_t> bytes) {
  SetValue(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

void SnmpVarbind::SetBitString(std::span<const std::uint8_t> bytes, std::uint64_t bitCount) {
  octets_.assign(bytes.data(), bytes.size());
  value_ = bitCount;
}

}  // namespace cvd::snmp
