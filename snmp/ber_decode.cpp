// Decoders of single BER elements, reading in place from the received bytes.
#include <array>
#include <cstring>

#include "snmp/ber.h"
#include "snmp/snmp_exceptions.h"

namespace cvd::snmp {

namespace {

constexpr std::size_t kMaxOidArcs = 128;      // in OID contents
constexpr std::size_t kMaxOidTextArcs = 127;  // in a varbind's name or OID value
// Longest dotted text of kMaxOidArcs arcs: each arc at most 10 digits and a dot.
constexpr std::size_t kMaxOidTextSize = kMaxOidArcs * 11;

[[noreturn]] void Malformed() { throw SnmpExceptions::kMalformed; }

// Tag, contents and full size of the element at cursor.
struct Element {
  std::uint8_t tag;
  const std::uint8_t* contents;
  std::size_t length;
  std::size_t size;
};

// Reads the tag and length of the element at cursor, refusing it when fewer than minCount
// bytes remain.
Element ReadElement(const std::uint8_t* cursor, std::size_t count, std::size_t minCount) {
  if (cursor == nullptr || count < minCount || count < 2) Malformed();
  Element e{};
  e.tag = cursor[0];
  if (cursor[1] < 0x80) {  // the short form, read here without a call
    e.length = cursor[1];
    if (e.length > count - 2) Malformed();
    e.contents = cursor + 2;
    e.size = 2 + e.length;
    return e;
  }
  e.length = DecodeLength(cursor + 1, count - 1, e.contents);
  e.size = static_cast<std::size_t>(e.contents - cursor) + e.length;
  return e;
}

void Advance(const std::uint8_t*& cursor, std::size_t& count, const Element& e) {
  cursor += e.size;
  count -= e.size;
}

constexpr std::array<char, 200> kDigitPairs = [] {
  std::array<char, 200> pairs{};
  for (int v = 0; v < 100; ++v) {
    pairs[2 * v] = static_cast<char>('0' + v / 10);
    pairs[2 * v + 1] = static_cast<char>('0' + v % 10);
  }
  return pairs;
}();

int DecimalDigits(std::uint32_t value) {
  int digits = 1;
  for (std::uint32_t limit = 10; digits < 10 && value >= limit; limit *= 10) ++digits;
  return digits;
}

// Writes value in decimal at out, returning the position after the last digit.
char* WriteDecimal(char* out, std::uint32_t value) {
  char* end = out + DecimalDigits(value);
  char* p = end;
  // Two digits at a time from the right.
  while (value >= 100) {
    p -= 2;
    std::memcpy(p, &kDigitPairs[2 * (value % 100)], 2);
    value /= 100;
  }
  if (value >= 10) {
    std::memcpy(p - 2, &kDigitPairs[2 * value], 2);
  } else {
    p[-1] = static_cast<char>('0' + value);
  }
  return end;
}

// ".0" to ".127": the text of an arc held in one octet, which most arcs are.
struct SmallArc {
  char text[4];
  std::size_t length;
};
constexpr std::array<SmallArc, 128> kSmallArcs = [] {
  std::array<SmallArc, 128> arcs{};
  for (int v = 0; v < 128; ++v) {
    char* out = arcs[v].text;
    *out++ = '.';
    if (v >= 100) *out++ = '1';
    if (v >= 10) *out++ = static_cast<char>('0' + v / 10 % 10);
    *out++ = static_cast<char>('0' + v % 10);
    arcs[v].length = static_cast<std::size_t>(out - arcs[v].text);
  }
  return arcs;
}();

// Dotted text of a decoded OID and the number of its arcs. The slack lets a small arc's text be
// copied as four bytes at the end.
struct OidText {
  char chars[kMaxOidTextSize + sizeof(SmallArc::text)];
  std::size_t length = 0;
  std::size_t arcs = 0;
};

void FormatOid(const std::uint8_t* contents, std::size_t length, OidText& text) {
  if (contents == nullptr || length < 1) throw SnmpExceptions::kBadArgument;
  if (contents[0] >= 120) Malformed();
  char* out = WriteDecimal(text.chars, contents[0] / 40u);
  *out++ = '.';
  out = WriteDecimal(out, contents[0] % 40u);
  std::size_t arcs = 2;
  const std::uint8_t* p = contents + 1;
  const std::uint8_t* end = contents + length;
  while (p != end) {
    if (++arcs > kMaxOidArcs) Malformed();
    std::uint8_t octet = *p++;
    if (octet < 0x80) {
      std::memcpy(out, kSmallArcs[octet].text, sizeof(SmallArc::text));
      out += kSmallArcs[octet].length;
      continue;
    }
    // An arc of several octets, 7 bits each, the high bit set on all but the last.
    std::uint64_t arc = octet & 0x7F;
    do {
      if (p == end) Malformed();
      octet = *p++;
      arc = (arc << 7) | (octet & 0x7F);
      if (arc > 0xFFFFFFFFu) Malformed();
    } while (octet & 0x80);
    *out++ = '.';
    out = WriteDecimal(out, static_cast<std::uint32_t>(arc));
  }
  text.length = static_cast<std::size_t>(out - text.chars);
  text.arcs = arcs;
}

void ReadOid(const std::uint8_t*& cursor, std::size_t& count, OidText& text) {
  Element e = ReadElement(cursor, count, 2);
  if (e.tag != kSyntaxObjectId) Malformed();
  FormatOid(e.contents, e.length, text);
  Advance(cursor, count, e);
}

// Decoded text always has a first arc of 0..2 and a second below 40, so the arc count is the
// one rule of dotted OID text left to check.
void RequireValidOidText(const OidText& text) {
  if (text.arcs > kMaxOidTextArcs) Malformed();
}

}  // namespace

std::size_t DecodeLength(const std::uint8_t* position, std::size_t count,
                         const std::uint8_t*& contents) {
  if (position == nullptr || count < 1) Malformed();
  std::size_t first = position[0];
  std::size_t length = first;
  std::size_t lengthOctets = 1;
  if (first >= 0x80) {
    std::size_t n = first & 0x7F;
    if (n > 2 || n > count - 1) Malformed();
    length = 0;
    for (std::size_t i = 1; i <= n; ++i) length = (length << 8) | position[i];
    lengthOctets = 1 + n;
  }
  if (length > count - lengthOctets) Malformed();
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
      Malformed();
  }
  const std::uint8_t* p = e.contents;
  std::size_t n = e.length;
  bool negative = e.tag == kSyntaxInteger && n > 0 && (p[0] & 0x80) != 0;
  if (n > maxOctets) {
    // One octet more is a leading zero that keeps an unsigned value's high bit clear.
    if (n != maxOctets + 1 || p[0] != 0) Malformed();
    ++p;
    --n;
  }
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < n; ++i) value = (value << 8) | p[i];
  if (negative) value |= ~std::uint64_t{0} << (8 * n);
  tag = e.tag;
  Advance(cursor, count, e);
  return value;
}

std::span<const std::uint8_t> DecodeOctets(const std::uint8_t*& cursor, std::size_t& count,
                                           std::uint8_t& tag) {
  Element e = ReadElement(cursor, count, 2);
  if (e.tag != kSyntaxOctetString && e.tag != kSyntaxOpaque && e.tag != kSyntaxNsapAddress) {
    Malformed();
  }
  tag = e.tag;
  Advance(cursor, count, e);
  return {e.contents, e.length};
}

SnmpIpAddress DecodeIpAddress(const std::uint8_t*& cursor, std::size_t& count, std::uint8_t& tag) {
  Element e = ReadElement(cursor, count, 6);
  if (e.tag != kSyntaxIpAddress || e.length != 4) Malformed();
  SnmpIpAddress address;
  std::memcpy(address.octets.data(), e.contents, 4);
  tag = e.tag;
  Advance(cursor, count, e);
  return address;
}

std::span<const std::uint8_t> DecodeBitString(const std::uint8_t*& cursor, std::size_t& count,
                                              std::uint8_t& tag, std::uint64_t& bitCount) {
  Element e = ReadElement(cursor, count, 3);
  if (e.tag != kSyntaxBitString || e.length < 1) Malformed();
  std::uint64_t unusedBits = e.contents[0];
  std::uint64_t bits = 8 * std::uint64_t{e.length - 1};
  // More unused bits than the bytes hold would give a negative bit count.
  if (unusedBits > bits) Malformed();
  tag = e.tag;
  bitCount = bits - unusedBits;
  Advance(cursor, count, e);
  return {e.contents + 1, e.length - 1};
}

std::string DecodeOid(const std::uint8_t*& cursor, std::size_t& count) {
  OidText text;
  ReadOid(cursor, count, text);
  return std::string(text.chars, text.length);
}

std::string DecodeOidContents(const std::uint8_t* contents, std::size_t length) {
  OidText text;
  FormatOid(contents, length, text);
  return std::string(text.chars, text.length);
}

SnmpVarbind DecodeVarbind(const std::uint8_t*& cursor, std::size_t& count) {
  SnmpVarbind varbind;
  DecodeVarbindInto(cursor, count, varbind);
  return varbind;
}

void DecodeVarbindInto(const std::uint8_t*& cursor, std::size_t& count, SnmpVarbind& varbind) {
  Element e = ReadElement(cursor, count, 2);
  if (e.tag != 0x30) Malformed();
  const std::uint8_t* inner = e.contents;
  std::size_t remaining = e.length;

  OidText text;
  ReadOid(inner, remaining, text);
  RequireValidOidText(text);
  varbind.oid_.assign(text.chars, text.length);
  if (remaining < 1) Malformed();
  std::uint8_t tag = inner[0];
  varbind.SetSyntax(tag);
  switch (tag) {
    case kSyntaxInteger:
    case kSyntaxCounter32:
    case kSyntaxGauge32:
    case kSyntaxTimeTicks:
    case kSyntaxUInteger32:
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
      varbind.SetValue(DecodeOctets(inner, remaining, tag));
      break;
    case kSyntaxObjectId:
      ReadOid(inner, remaining, text);
      RequireValidOidText(text);
      varbind.octets_.assign(text.chars, text.length);
      break;
    case kSyntaxIpAddress:
      varbind.SetIpAddress(DecodeIpAddress(inner, remaining, tag));
      break;
    case kSyntaxNull:
    case kSyntaxNoSuchObject:
    case kSyntaxNoSuchInstance:
    case kSyntaxEndOfMibView:
      if (remaining < 2 || inner[1] != 0) Malformed();
      inner += 2;
      remaining -= 2;
      break;
    default:
      Malformed();
  }
  if (remaining != 0) Malformed();
  Advance(cursor, count, e);
}

}  // namespace cvd::snmp
