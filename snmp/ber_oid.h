// Object identifiers in their encoded form, the contents octets of their BER element, which is
// how the codec keeps them (see wire_bytes.h): the check of received contents and the
// conversions between contents and dotted text live here and nowhere else.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace cvd::snmp::detail {

// At most this many arcs in OID contents, each of at most 5 octets (32 bits).
inline constexpr std::size_t kMaxOidArcs = 128;
inline constexpr std::size_t kMaxOidContents = kMaxOidArcs * 5;
// Longest dotted text of kMaxOidArcs arcs: each arc at most 10 digits and a dot.
inline constexpr std::size_t kMaxOidTextSize = kMaxOidArcs * 11;
// A buffer for such a text, with slack for the formatter's four-byte copies.
inline constexpr std::size_t kOidTextBufferSize = kMaxOidTextSize + 4;

// What a check of received contents found.
struct OidContentsCheck {
  std::size_t arcs = 0;
  // False when an arc carries a leading 0x80 octet (a zero group X.690 forbids but which is
  // read as the number it spells): such contents are kept in their shortest form instead.
  bool shortest = true;
};

// Checks received OID contents: code 1 when missing or empty; code 2 when the first octet is
// 120 or more, an arc exceeds 32 bits, the contents end inside an arc or hold more than
// kMaxOidArcs arcs.
OidContentsCheck CheckOidContents(const std::uint8_t* contents, std::size_t length);

// Writes the dotted text of checked contents at out, which holds kOidTextBufferSize chars, and
// returns its length (0 for no contents).
std::size_t FormatOidContents(const std::uint8_t* contents, std::size_t length, char* out);

// The contents of a dotted text, written at out (kMaxOidContents bytes), and their size; 0
// when the text breaks the encoder's rules: a first arc of one digit 0..2 followed by a dot, a
// second arc below 40, then arcs of 32 bits each after single dots, at most kMaxOidArcs arcs.
std::size_t OidTextToContents(std::string_view text, std::uint8_t* out);

}  // namespace cvd::snmp::detail
