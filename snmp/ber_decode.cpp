// Decoders of single BER elements, reading in place from the received bytes.
#include <cstring>

#include "snmp/ber.h"
#include "snmp/ber_oid.h"
#include "snmp/snmp_exceptions.h"

namespace cvd::snmp {

namespace {

// At most this many arcs in a varbind's name or OID value (the rule of dotted OID text); a
// bare OID element may hold detail::kMaxOidArcs.
constexpr std::size_t kMaxOidTextArcs = 127;

// Tag, contents and full size of the element at cursor.
struct Element {
  std::uint8_t tag;
  const std::uint8_t* contents;
  std::size_t length;
  // Header and contents together, the distance Advance moves. It can't be taken as length + 2,
  // since a long-form header has three or four bytes.
  std::size_t size;
};

// Reads the tag and length of the element at cursor, refusing it when fewer than minCount
// bytes remain.
Element ReadElement(const std::uint8_t* cursor, std::size_t count, std::size_t minCount) {
  // The separate test against 2 holds whatever minCount is, so reading cursor[1] and computing
  // count - 2 below stay in range.
  if (cursor == nullptr || count < minCount || count < 2) ThrowMalformed();
  Element e{};
  e.tag = cursor[0];
  if (cursor[1] < 0x80) {  // the short form, read here without a call
    e.length = cursor[1];
    if (e.length > count - 2) ThrowMalformed();
    e.contents = cursor + 2;
    e.size = 2 + e.length;
    return e;
  }
  // The length starts one byte after the tag, so one byte less remains. With 04 81 80 and 128
  // bytes of contents, contents ends up at cursor + 3 and size is 3 + 128 = 131.
  e.length = DecodeLength(cursor + 1, count - 1, e.contents);
  e.size = static_cast<std::size_t>(e.contents - cursor) + e.length;
  return e;
}

// Decoders call this after their last check, because a throw must leave cursor and count as they
// were. Element guarantees size <= count, so the subtraction can't wrap.
void Advance(const std::uint8_t*& cursor, std::size_t& count, const Element& e) {
  cursor += e.size;
  count -= e.size;
}

// The OBJECT IDENTIFIER element at cursor; the caller moves past it once it has taken it.
Element ReadOidElement(const std::uint8_t* cursor, std::size_t count) {
  Element e = ReadElement(cursor, count, 2);
  if (e.tag != kSyntaxObjectId) ThrowMalformed();
  return e;
}

// Reads the OID element at cursor into oid, as a varbind's name or value.
void ReadVarbindOid(const std::uint8_t*& cursor, std::size_t& count, detail::WireBytes& oid) {
  // The cursor moves after oid has taken the contents, so a refused OID isn't skipped.
  Element e = ReadOidElement(cursor, count);
  oid.AssignOidContents(e.contents, e.length, kMaxOidTextArcs);
  Advance(cursor, count, e);
}

}  // namespace

std::size_t DecodeLength(const std::uint8_t* position, std::size_t count,
                         const std::uint8_t*& contents) {
  if (position == nullptr || count < 1) ThrowMalformed();
  std::size_t first = position[0];
  std::size_t length = first;
  std::size_t lengthOctets = 1;
  if (first >= 0x80) {
    std::size_t n = first & 0x7F;
    // Two length octets at most cap the length at 65535, and the test against count - 1 keeps the
    // loop below inside the received bytes.
    if (n > 2 || n > count - 1) ThrowMalformed();
    length = 0;
    // Most significant octet first: 82 01 00 gives 0x01, then 0x0100 = 256, with three length
    // octets in total.
    for (std::size_t i = 1; i <= n; ++i) length = (length << 8) | position[i];
    lengthOctets = 1 + n;
  }
  if (length > count - lengthOctets) ThrowMalformed();
  contents = position + lengthOctets;
  return length;
}

std::uint64_t DecodeInteger(const std::uint8_t*& cursor, std::size_t& count, std::uint8_t& tag) {
  Element e = ReadElement(cursor, count, 3);
  std::size_t maxOctets = 0;
  switch (e.tag) {
    case kSyntaxInteger:
    case kSyntaxCounter32:
    case kSyntaxGauge32:
    case kSyntaxTimeTicks:
    case kSyntaxUInteger32:
      maxOctets = 4;
      break;
    case kSyntaxCounter64:
      maxOctets = 8;
      break;
    default:
      ThrowMalformed();
  }
  const std::uint8_t* p = e.contents;
  std::size_t n = e.length;
  // Decided on the first octet as sent, before a leading zero is dropped. INTEGER 00 FF FF FF FF
  // therefore stays positive, as 4294967295.
  bool negative = e.tag == kSyntaxInteger && n > 0 && (p[0] & 0x80) != 0;
  if (n > maxOctets) {
    // One octet more is a leading zero that keeps an unsigned value's high bit clear.
    if (n != maxOctets + 1 || p[0] != 0) ThrowMalformed();
    ++p;
    --n;
  }
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < n; ++i) value = (value << 8) | p[i];
  // Fills the bits above the octets read: INTEGER FF becomes 64 one bits, which is -1. The shift
  // is at most 32 here, because a negative INTEGER has passed the four-octet limit.
  if (negative) value |= ~std::uint64_t{0} << (8 * n);
  tag = e.tag;
  Advance(cursor, count, e);
  return value;
}

std::span<const std::uint8_t> DecodeOctets(const std::uint8_t*& cursor, std::size_t& count,
                                           std::uint8_t& tag) {
  Element e = ReadElement(cursor, count, 2);
  if (e.tag != kSyntaxOctetString && e.tag != kSyntaxOpaque && e.tag != kSyntaxNsapAddress) {
    ThrowMalformed();
  }
  tag = e.tag;
  Advance(cursor, count, e);
  return {e.contents, e.length};
}

SnmpIpAddress DecodeIpAddress(const std::uint8_t*& cursor, std::size_t& count, std::uint8_t& tag) {
  // Six bytes are the smallest complete element: tag, length and four address octets.
  Element e = ReadElement(cursor, count, 6);
  if (e.tag != kSyntaxIpAddress || e.length != 4) ThrowMalformed();
  SnmpIpAddress address;
  std::memcpy(address.octets.data(), e.contents, 4);
  tag = e.tag;
  Advance(cursor, count, e);
  return address;
}

std::span<const std::uint8_t> DecodeBitString(const std::uint8_t*& cursor, std::size_t& count,
                                              std::uint8_t& tag, std::uint64_t& bitCount) {
  Element e = ReadElement(cursor, count, 3);
  if (e.tag != kSyntaxBitString || e.length < 1) ThrowMalformed();
  // The first contents octet counts the unused bits at the end of the last byte. Contents 04 B0
  // hold one byte of 8 bits, less 4 unused, so bitCount is 4.
  std::uint64_t unusedBits = e.contents[0];
  std::uint64_t bits = 8 * std::uint64_t{e.length - 1};
  // More unused bits than the bytes hold would give a negative bit count.
  if (unusedBits > bits) ThrowMalformed();
  tag = e.tag;
  bitCount = bits - unusedBits;
  Advance(cursor, count, e);
  return {e.contents + 1, e.length - 1};
}

std::string DecodeOid(const std::uint8_t*& cursor, std::size_t& count) {
  std::string text;
  DecodeOid(cursor, count, text);
  return text;
}

void DecodeOid(const std::uint8_t*& cursor, std::size_t& count, std::string& text) {
  Element e = ReadOidElement(cursor, count);
  // Checked before text is assigned, so malformed contents leave the caller's old text in place.
  detail::CheckOidContents(e.contents, e.length);
  char chars[detail::kOidTextBufferSize];
  text.assign(chars, detail::FormatOidContents(e.contents, e.length, chars));
  Advance(cursor, count, e);
}

std::string DecodeOidContents(const std::uint8_t* contents, std::size_t length) {
  detail::CheckOidContents(contents, length);
  char text[detail::kOidTextBufferSize];
  return std::string(text, detail::FormatOidContents(contents, length, text));
}

SnmpVarbind DecodeVarbind(const std::uint8_t*& cursor, std::size_t& count) {
  SnmpVarbind varbind;
  DecodeVarbindInto(cursor, count, varbind);
  return varbind;
}

// Works on its own inner cursor and moves the caller's at the very end, so a failure at any depth
// leaves cursor and count unchanged. The varbind has no such protection: after a throw it may
// already hold the new name and syntax.
void DecodeVarbindInto(const std::uint8_t*& cursor, std::size_t& count, SnmpVarbind& varbind) {
  Element e = ReadElement(cursor, count, 2);
  if (e.tag != 0x30) ThrowMalformed();
  const std::uint8_t* inner = e.contents;
  std::size_t remaining = e.length;

  ReadVarbindOid(inner, remaining, varbind.oid_);
  // The name may have used up the sequence, and the next line reads the value's tag.
  if (remaining < 1) ThrowMalformed();
  std::uint8_t tag = inner[0];
  varbind.SetSyntax(tag);
  switch (tag) {
    case kSyntaxInteger:
    case kSyntaxCounter32:
    case kSyntaxGauge32:
    case kSyntaxTimeTicks:
    case kSyntaxUInteger32:
      // Keeps the low 32 bits, which hold the whole value: a sign-extended -1 becomes 0xFFFFFFFF,
      // the same number in 32-bit two's complement.
      varbind.SetValue32(static_cast<std::uint32_t>(DecodeInteger(inner, remaining, tag)));
      break;
    case kSyntaxCounter64:
      varbind.SetValue64(DecodeInteger(inner, remaining, tag));
      break;
    case kSyntaxBitString: {
      std::uint64_t bits = 0;
      auto bytes = DecodeBitString(inner, remaining, tag, bits);
      varbind.SetBitString(bytes, bits);
      break;
    }
    case kSyntaxOctetString:
    case kSyntaxOpaque:
    case kSyntaxNsapAddress:
      varbind.octets_.AssignOctets(DecodeOctets(inner, remaining, tag));
      // EncodeVarbind reads this flag for an OBJECT IDENTIFIER to tell whether octets_ holds
      // encoded OID contents or dotted text, so it must match what was just stored.
      varbind.valueIsOid_ = false;
      break;
    case kSyntaxObjectId:
      ReadVarbindOid(inner, remaining, varbind.octets_);
      varbind.valueIsOid_ = true;
      break;
    case kSyntaxIpAddress:
      varbind.SetIpAddress(DecodeIpAddress(inner, remaining, tag));
      break;
    case kSyntaxNull:
    case kSyntaxNoSuchObject:
    case kSyntaxNoSuchInstance:
    case kSyntaxEndOfMibView:
      // These syntaxes carry no contents, so the octet after the tag must be exactly zero; a
      // long-form zero such as 81 00 is refused.
      if (remaining < 2 || inner[1] != 0) ThrowMalformed();
      inner += 2;
      remaining -= 2;
      break;
    default:
      ThrowMalformed();
  }
  // Name and value must fill the sequence exactly. In 30 07 06 03 2B 06 01 05 00 the name takes
  // five of the seven bytes and the null two, leaving zero.
  if (remaining != 0) ThrowMalformed();
  Advance(cursor, count, e);
}

}  // namespace cvd::snmp
