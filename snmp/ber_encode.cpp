// Encoders of single BER elements, writing backwards so that every length is known when its
// header is written.
#include <cstring>

#include "snmp/ber.h"
#include "snmp/ber_oid.h"
#include "snmp/snmp_exceptions.h"

namespace cvd::snmp {

namespace {

constexpr std::size_t kMaxBitStringBytes = 4095;

// Size of a tag and length: one length octet below 128, else 0x82 and two octets.
std::size_t HeaderSize(std::size_t length) { return length < 128 ? 2 : 4; }

// Reserves size bytes below position, or throws code 8 when they would pass start.
std::uint8_t* Reserve(std::size_t size, std::uint8_t*& position, const std::uint8_t* start) {
  if (static_cast<std::size_t>(position - start) < size) throw SnmpExceptions::kBufferOverflow;
  position -= size;
  return position;
}

void CheckLength(std::size_t length) {
  if (length > kMaxBerLength) throw SnmpExceptions::kBadArgument;
}

// Writes the header at out, which has HeaderSize(length) bytes.
void WriteHeader(std::uint8_t* out, std::uint8_t tag, std::size_t length) {
  out[0] = tag;
  if (length < 128) {
    out[1] = static_cast<std::uint8_t>(length);
    return;
  }
  out[1] = 0x82;
  out[2] = static_cast<std::uint8_t>(length >> 8);
  out[3] = static_cast<std::uint8_t>(length);
}

// Writes the low `octets` bytes of v, most significant first, after a header.
void EncodeBigEndian(std::uint8_t tag, std::uint64_t v, std::size_t octets, std::uint8_t*& position,
                     const std::uint8_t* start) {
  std::uint8_t* out = Reserve(2 + octets, position, start);
  out[0] = tag;
  out[1] = static_cast<std::uint8_t>(octets);
  for (std::size_t i = 0; i < octets; ++i) {
    std::size_t shift = 8 * (octets - 1 - i);
    out[2 + i] = shift >= 64 ? 0 : static_cast<std::uint8_t>(v >> shift);
  }
}

// Fewest octets for an unsigned value whose first octet keeps its high bit clear; a value with
// the top bit of its width set gets a leading zero octet.
std::size_t UnsignedOctets(std::uint64_t v) {
  std::size_t n = 1;
  while (n < 9 && (v >> (8 * n - 1)) != 0) ++n;
  return n;
}

[[noreturn]] void BadOid() { throw SnmpExceptions::kMalformed; }

// An OID from its contents octets; none (no OID, or a text the encoder cannot write) is code 2.
void EncodeOidContents(std::span<const std::uint8_t> contents, std::uint8_t*& position,
                       const std::uint8_t* start) {
  if (contents.empty()) BadOid();
  std::uint8_t* out = Reserve(HeaderSize(contents.size()) + contents.size(), position, start);
  WriteHeader(out, kSyntaxObjectId, contents.size());
  std::memcpy(out + HeaderSize(contents.size()), contents.data(), contents.size());
}

}  // namespace

void EncodeHeader(std::uint8_t tag, std::size_t length, std::uint8_t*& position,
                  const std::uint8_t* start) {
  CheckLength(length);
  WriteHeader(Reserve(HeaderSize(length), position, start), tag, length);
}

void EncodeOid(std::string_view text, std::uint8_t*& position, const std::uint8_t* start) {
  std::uint8_t contents[detail::kMaxOidContents];
  EncodeOidContents({contents, detail::OidTextToContents(text, contents)}, position, start);
}

void EncodeEmpty(std::uint8_t tag, std::uint8_t*& position, const std::uint8_t* start) {
  WriteHeader(Reserve(2, position, start), tag, 0);
}

void EncodeInteger(std::uint8_t tag, std::int32_t value, std::uint8_t*& position,
                   const std::uint8_t* start) {
  std::uint32_t v = static_cast<std::uint32_t>(value);
  std::size_t n = 4;
  // Drop a leading 0x00 (0xFF) octet while the next octet's high bit is clear (set).
  while (n > 1) {
    std::uint32_t top9 = (v >> (8 * n - 9)) & 0x1FF;
    if (top9 != 0 && top9 != 0x1FF) break;
    --n;
  }
  EncodeBigEndian(tag, v, n, position, start);
}

void EncodeUnsigned(std::uint8_t tag, std::uint32_t value, std::uint8_t*& position,
                    const std::uint8_t* start) {
  EncodeBigEndian(tag, value, UnsignedOctets(value), position, start);
}

void EncodeCounter64(std::uint8_t tag, std::uint64_t value, std::uint8_t*& position,
                     const std::uint8_t* start) {
  EncodeBigEndian(tag, value, UnsignedOctets(value), position, start);
}

void EncodeOctets(std::uint8_t tag, std::span<const std::uint8_t> bytes, std::uint8_t*& position,
                  const std::uint8_t* start) {
  CheckLength(bytes.size());
  std::uint8_t* out = Reserve(HeaderSize(bytes.size()) + bytes.size(), position, start);
  WriteHeader(out, tag, bytes.size());
  if (!bytes.empty()) std::memcpy(out + HeaderSize(bytes.size()), bytes.data(), bytes.size());
}

void EncodeBitString(const SnmpVarbind& varbind, std::uint8_t*& position,
                     const std::uint8_t* start) {
  std::span<const std::uint8_t> bytes = varbind.octets();
  if (bytes.size() > kMaxBitStringBytes) throw SnmpExceptions::kBufferOverflow;
  std::size_t length = bytes.size() + 1;
  std::uint8_t* out = Reserve(HeaderSize(length) + length, position, start);
  WriteHeader(out, kSyntaxBitString, length);
  out += HeaderSize(length);
  *out++ = static_cast<std::uint8_t>((8 - varbind.value() % 8) % 8);
  if (!bytes.empty()) std::memcpy(out, bytes.data(), bytes.size());
}

void EncodeVarbind(const SnmpVarbind& varbind, std::uint8_t*& position, const std::uint8_t* start) {
  std::uint8_t* end = position;
  std::uint8_t tag = varbind.syntax();
  switch (tag) {
    case kSyntaxInteger:
      EncodeInteger(tag, varbind.GetInteger(), position, start);
      break;
    case kSyntaxBitString:
      EncodeBitString(varbind, position, start);
      break;
    case kSyntaxOctetString:
    case kSyntaxOpaque:
    case kSyntaxNsapAddress:
      EncodeOctets(tag, varbind.octets(), position, start);
      break;
    case kSyntaxNull:
    case kSyntaxNoSuchObject:
    case kSyntaxNoSuchInstance:
    case kSyntaxEndOfMibView:
      EncodeEmpty(tag, position, start);
      break;
    case kSyntaxObjectId: {
      if (varbind.valueIsOid_) {
        EncodeOidContents(varbind.octets_.bytes(), position, start);
        break;
      }
      // Text set under another syntax: it ends at its first zero byte, as GetText reads it.
      auto bytes = varbind.octets_.bytes();
      std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
      EncodeOid(text.substr(0, text.find('\0')), position, start);
      break;
    }
    case kSyntaxIpAddress:
      EncodeOctets(tag, varbind.ipAddress().octets, position, start);
      break;
    case kSyntaxCounter32:
    case kSyntaxGauge32:
    case kSyntaxTimeTicks:
    case kSyntaxUInteger32:
      EncodeUnsigned(tag, varbind.GetUnsigned(), position, start);
      break;
    case kSyntaxCounter64:
      EncodeCounter64(tag, varbind.GetCounter64(), position, start);
      break;
    default:
      throw SnmpExceptions::kMalformed;
  }
  EncodeOidContents(varbind.oid_.bytes(), position, start);
  EncodeHeader(0x30, static_cast<std::size_t>(end - position), position, start);
}

}  // namespace cvd::snmp
