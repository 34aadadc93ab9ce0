#include "snmp/ber_oid.h"

#include <array>
#include <bit>
#include <cstring>

#include "snmp/decimal_text.h"
#include "snmp/snmp_exceptions.h"

namespace cvd::snmp::detail {

namespace {

[[noreturn]] void Malformed() { throw SnmpExceptions::kMalformed; }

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
// "0.0" to "2.39": the text of the first octet, which holds the first two arcs.
constexpr std::array<SmallArc, 120> kFirstArcs = [] {
  std::array<SmallArc, 120> arcs{};
  for (int v = 0; v < 120; ++v) {
    char* out = arcs[v].text;
    *out++ = static_cast<char>('0' + v / 40);
    *out++ = '.';
    if (v % 40 >= 10) *out++ = static_cast<char>('0' + v % 40 / 10);
    *out++ = static_cast<char>('0' + v % 10);
    arcs[v].length = static_cast<std::size_t>(out - arcs[v].text);
  }
  return arcs;
}();
static_assert(kOidTextBufferSize - kMaxOidTextSize >= sizeof(SmallArc::text));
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

std::size_t Base128Size(std::uint32_t arc) {
  return arc < 0x80 ? 1 : (38 - static_cast<std::size_t>(std::countl_zero(arc))) / 7;
}

bool IsDigit(char c) { return static_cast<unsigned char>(c - '0') < 10; }

// 1 or 2 when the arc at p is that many digits followed by a dot or the end, else 0.
std::size_t ShortArcDigits(const char* p, const char* end) {
  if (p == end || !IsDigit(p[0])) return 0;
  if (p + 1 == end || p[1] == '.') return 1;
  if (IsDigit(p[1]) && (p + 2 == end || p[2] == '.')) return 2;
  return 0;
}

}  // namespace

OidContentsCheck CheckOidContents(const std::uint8_t* contents, std::size_t length) {
  if (contents == nullptr || length < 1) throw SnmpExceptions::kBadArgument;
  if (contents[0] >= 120) Malformed();
  OidContentsCheck check;
  const std::uint8_t* p = contents + 1;
  const std::uint8_t* end = contents + length;
  std::size_t continued = 0;  // octets with the high bit set: every other octet ends an arc
  while (p != end) {
    std::uint8_t octet = *p++;
    if (octet < 0x80) continue;  // most arcs are one octet
    // An arc of several octets, 7 bits each, the high bit set on all but the last.
    if (octet == 0x80) check.shortest = false;
    std::uint64_t arc = octet & 0x7F;
    ++continued;
    for (;;) {
      if (p == end) Malformed();
      octet = *p++;
      arc = (arc << 7) | (octet & 0x7F);
      if (arc > 0xFFFFFFFFu) Malformed();
      if (octet < 0x80) break;
      ++continued;
    }
  }
  check.arcs = 2 + (length - 1 - continued);
  if (check.arcs > kMaxOidArcs) Malformed();
  return check;
}

std::size_t FormatOidContents(const std::uint8_t* contents, std::size_t length, char* out) {
  if (length == 0) return 0;
  char* const start = out;
  std::memcpy(out, kFirstArcs[contents[0]].text, sizeof(SmallArc::text));
  out += kFirstArcs[contents[0]].length;
  const std::uint8_t* p = contents + 1;
  const std::uint8_t* end = contents + length;
  while (p != end) {
    std::uint8_t octet = *p++;
    if (octet < 0x80) {
      // Four bytes copied whatever the arc's length: out has that slack at its end.
      std::memcpy(out, kSmallArcs[octet].text, sizeof(SmallArc::text));
      out += kSmallArcs[octet].length;
      continue;
    }
    std::uint32_t arc = octet & 0x7F;
    do {
      octet = *p++;
      arc = (arc << 7) | (octet & 0x7F);
    } while (octet & 0x80);
    *out++ = '.';
    out = WriteDecimal(out, arc);
  }
  return static_cast<std::size_t>(out - start);
}

std::size_t OidTextToContents(std::string_view text, std::uint8_t* out) {
  const char* p = text.data();
  const char* end = p + text.size();
  if (text.size() < 2 || p[0] < '0' || p[0] > '2' || p[1] != '.') return 0;
  std::uint32_t first = static_cast<std::uint32_t>(p[0] - '0');
  p += 2;
  std::uint32_t second = 0;
  if (!ReadDecimal(p, end, second) || second >= 40) return 0;

  std::size_t size = 0;
  out[size++] = static_cast<std::uint8_t>(40 * first + second);
  std::size_t arcs = 2;
  while (p != end) {
    if (*p != '.') return 0;
    ++p;
    if (++arcs > kMaxOidArcs) return 0;
    // Most arcs are one or two digits: one octet, without the general reader.
    if (std::size_t digits = ShortArcDigits(p, end)) {
      std::uint32_t arc = static_cast<std::uint32_t>(p[0] - '0');
      if (digits == 2) arc = arc * 10 + static_cast<std::uint32_t>(p[1] - '0');
      out[size++] = static_cast<std::uint8_t>(arc);
      p += digits;
      continue;
    }
    std::uint32_t arc = 0;
    if (!ReadDecimal(p, end, arc)) return 0;
    for (std::size_t k = Base128Size(arc) - 1; k > 0; --k) {
      out[size++] = static_cast<std::uint8_t>(((arc >> (7 * k)) & 0x7F) | 0x80);
    }
    out[size++] = static_cast<std::uint8_t>(arc & 0x7F);
  }
  return size;
}

}  // namespace cvd::snmp::detail
