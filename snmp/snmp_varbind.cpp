/*
 * Getters check the syntax tag and then read a field that several types share: value_ for numbers
 * and bit counts, octets_ for bytes and OID contents. How octets_ is read depends on valueIsOid_,
 * which the value setters record, and not on the syntax of the moment. OID texts are validated
 * before anything is assigned, so a throw leaves the varbind as it was.
 */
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
  // The low 32 bits are reread as two's complement, so 0xFFFFFFFF stored by SetValue32 comes back
  // as -1.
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

std::span<const std::uint8_t> SnmpVarbind::octets() const {
  if (!valueIsOid_) return octets_.bytes();
  std::string_view text = octets_.text();
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::string SnmpVarbind::GetText() const {
  RequireSyntax({kSyntaxOctetString, kSyntaxObjectId, kSyntaxOpaque, kSyntaxNsapAddress});
  if (valueIsOid_) return std::string(octets_.text());  // an OID's text holds no zero byte
  auto bytes = octets_.bytes();
  std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  // Without a zero byte find gives npos and substr keeps the whole text; the octets 61 62 00 63
  // give "ab".
  return std::string(text.substr(0, text.find('\0')));
}

SnmpBytes SnmpVarbind::GetOctets() const {
  RequireSyntax({kSyntaxBitString, kSyntaxOctetString, kSyntaxOpaque, kSyntaxNsapAddress});
  auto bytes = octets();
  return SnmpBytes(bytes.begin(), bytes.end());
}

void SnmpVarbind::SetOid(std::string_view text) {
  if (!ValidateOidText(text)) throw SnmpExceptions::kMalformed;
  oid_.AssignOidText(text);
}

void SnmpVarbind::SetValue(std::string_view text) {
  // The syntax held now picks the form, so SetSyntax has to come first: "1.3" set under OCTET
  // STRING is kept as three octets, and a later change of syntax does not turn it into an OID.
  if (syntax_ == kSyntaxObjectId) {
    if (!ValidateOidText(text)) throw SnmpExceptions::kMalformed;
    octets_.AssignOidText(text);
    valueIsOid_ = true;
    return;
  }
  octets_.AssignOctets({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
  valueIsOid_ = false;
}

void SnmpVarbind::SetValue(std::span<const std::uint8_t> bytes) {
  // The bytes are taken as characters, so under OBJECT IDENTIFIER they must spell the dotted text,
  // not the encoded form.
  SetValue(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

void SnmpVarbind::SetBitString(std::span<const std::uint8_t> bytes, std::uint64_t bitCount) {
  octets_.AssignOctets(bytes);
  valueIsOid_ = false;
  // The bit count shares value_ with the numeric types, so a later SetValue32 or SetValue64
  // overwrites it.
  value_ = bitCount;
}

}  // namespace cvd::snmp
