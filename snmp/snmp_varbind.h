// One variable binding: an OID and a typed value, as received or as to be sent.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "snmp/snmp_ip_address.h"
#include "snmp/wire_bytes.h"

namespace cvd::snmp {

// ASN.1 tags of the values a varbind can hold.
inline constexpr std::uint8_t kSyntaxInteger = 0x02;
inline constexpr std::uint8_t kSyntaxBitString = 0x03;
inline constexpr std::uint8_t kSyntaxOctetString = 0x04;
inline constexpr std::uint8_t kSyntaxNull = 0x05;
inline constexpr std::uint8_t kSyntaxObjectId = 0x06;
inline constexpr std::uint8_t kSyntaxIpAddress = 0x40;
inline constexpr std::uint8_t kSyntaxCounter32 = 0x41;
inline constexpr std::uint8_t kSyntaxGauge32 = 0x42;
inline constexpr std::uint8_t kSyntaxTimeTicks = 0x43;
inline constexpr std::uint8_t kSyntaxOpaque = 0x44;
inline constexpr std::uint8_t kSyntaxNsapAddress = 0x45;
inline constexpr std::uint8_t kSyntaxCounter64 = 0x46;
inline constexpr std::uint8_t kSyntaxUInteger32 = 0x47;
inline constexpr std::uint8_t kSyntaxNoSuchObject = 0x80;
inline constexpr std::uint8_t kSyntaxNoSuchInstance = 0x81;
inline constexpr std::uint8_t kSyntaxEndOfMibView = 0x82;

using SnmpBytes = std::vector<std::uint8_t>;

// A value type: copies copy every field. Getters throw code 4 when the syntax is not one of
// theirs; the plain setters store without checks. The name and an OID value are held in their
// encoded form; their dotted text is made on the first call that reads it, which, like every
// other reader, may run on several threads at once while nothing changes the varbind.
class SnmpVarbind {
 public:
  // Written out, not defaulted: a defaulted one would have every new varbind (emplace_back()
  // in the decoder) zero-filled in whole before its fields are set.
  SnmpVarbind() noexcept {}

  // The fields as stored; the views last until the varbind changes.
  std::string_view oid() const { return oid_.text(); }
  std::uint8_t syntax() const { return syntax_; }
  // OCTET STRING, Opaque, NsapAddress and BIT STRING bytes; the dotted text of an OID value.
  std::span<const std::uint8_t> octets() const;
  const SnmpIpAddress& ipAddress() const { return ipAddress_; }
  // 32-bit types in the low half, Counter64 in full, the bit count of a BIT STRING.
  std::uint64_t value() const { return value_; }

  std::int32_t GetInteger() const;            // INTEGER
  std::uint32_t GetUnsigned() const;          // Counter32, Gauge32, TimeTicks, UInteger32
  std::uint64_t GetCounter64() const;         // Counter64
  const SnmpIpAddress& GetIpAddress() const;  // IpAddress
  // The octets up to the first zero byte; OCTET STRING, OID, Opaque, NsapAddress.
  std::string GetText() const;
  // The octets with their exact length; BIT STRING, OCTET STRING, Opaque, NsapAddress.
  SnmpBytes GetOctets() const;

  // Throws code 2 and keeps the varbind unchanged when the text is not a valid dotted OID.
  void SetOid(std::string_view text);
  // Replaces the octets. With syntax OBJECT IDENTIFIER the new contents must be a valid dotted
  // OID, else code 2 and the varbind is unchanged.
  void SetValue(std::string_view text);
  void SetValue(std::span<const std::uint8_t> bytes);

  void SetSyntax(std::uint8_t syntax) { syntax_ = syntax; }
  void SetValue32(std::uint32_t value) { value_ = value; }
  void SetValue64(std::uint64_t value) { value_ = value; }
  void SetIpAddress(const SnmpIpAddress& address) { ipAddress_ = address; }
  void SetBitString(std::span<const std::uint8_t> bytes, std::uint64_t bitCount);

 private:
  // The codec reads and writes the encoded OIDs directly; the decoder stores names and values
  // it has already checked without a second look.
  friend void DecodeVarbindInto(const std::uint8_t*& cursor, std::size_t& count,
                                SnmpVarbind& varbind);
  friend void EncodeVarbind(const SnmpVarbind& varbind, std::uint8_t*& position,
                            const std::uint8_t* start);

  void RequireSyntax(std::initializer_list<std::uint8_t> allowed) const;

  detail::WireBytes oid_;
  std::uint8_t syntax_ = 0;
  // The value was set or received as an OBJECT IDENTIFIER: octets_ holds its contents, and
  // octets() is its text. Any other value, an OID text set under another syntax included, is
  // plain octets.
  bool valueIsOid_ = false;
  detail::WireBytes octets_;
  SnmpIpAddress ipAddress_;
  std::uint64_t value_ = 0;
};

}  // namespace cvd::snmp
