/*
 * Feeds hand-written BER bytes to the decoders and checks the values, or the failure code that
 * CodeOf reports. The element decoders share a cursor and a count of bytes left: a successful call
 * moves the cursor past its element and lowers the count, so successive calls walk through a
 * buffer in order. Most tests are tables in which an absent value marks input that must be refused
 * with code 2; OID contents of no bytes give code 1 instead. The tests build up from bare lengths
 * through single values to whole varbinds.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "snmp/ber.h"
#include "snmp/tests/test_support.h"

namespace cvd::snmp {
namespace {

using testing::Bytes;
using testing::CodeOf;
using testing::Hex;

// Bytes of an OID's contents with `extra` arcs of 1 after "1.3".
Bytes OidContents(int extra) {
  // 0x2B is 43 = 1 * 40 + 3, so this one octet carries two arcs. OidContents(126) is therefore 127
  // octets long but names 128 arcs.
  Bytes bytes{0x2B};
  bytes.insert(bytes.end(), static_cast<std::size_t>(extra), 0x01);
  return bytes;
}

// Both 81 80 and 82 00 80 mean 128, so a length need not use the fewest octets. More than two
// octets after the first are refused even when the value is small, as in 84 00 00 00 01 for 1. The
// single octet 80 reads as length 0.
TEST(BerDecode, LengthsInShortAndLongForm) {
  struct Case {
    std::string lengthOctets;
    std::size_t contentsAfter;  // bytes that follow the length octets
    // Without a value the row must fail with code 2.
    std::optional<std::size_t> length;
  } cases[] = {
      {"05", 5, 5},
      {"00", 0, 0},
      {"7F", 127, 127},
      {"80", 0, 0},
      {"81 80", 128, 128},
      {"82 00 80", 128, 128},
      {"82 10 00", 4096, 4096},
      {"05", 4, {}},
      {"81 80", 127, {}},
      {"83 00 00 80", 128, {}},
      {"84 00 00 00 01", 1, {}},
      {"82 01", 0, {}},
      {"81", 0, {}},
      {"", 0, {}},
  };
  for (const auto& c : cases) {
    Bytes bytes = Hex(c.lengthOctets);
    std::size_t header = bytes.size();
    // The filler stands for the contents. A length is good only if that many bytes really follow:
    // 05 with 5 filler bytes passes, 05 with 4 is refused.
    bytes.resize(header + c.contentsAfter, 0xEE);
    const std::uint8_t* contents = nullptr;
    if (c.length) {
      EXPECT_EQ(DecodeLength(bytes.data(), bytes.size(), contents), *c.length) << c.lengthOctets;
      // The decoder also reports where the contents start, which is right after the length octets.
      EXPECT_EQ(contents, bytes.data() + header) << c.lengthOctets;
    } else {
      EXPECT_EQ(CodeOf([&] { DecodeLength(bytes.data(), bytes.size(), contents); }), 2)
          << c.lengthOctets << " +" << c.contentsAfter;
    }
  }
  // A null buffer is refused with code 2 even though the count says 4 bytes are there.
  const std::uint8_t* contents = nullptr;
  EXPECT_EQ(CodeOf([&] { DecodeLength(nullptr, 4, contents); }), 2);
}

// Tag 02 is sign-extended to 64 bits, so FF becomes all ones, while the other accepted tags are
// unsigned, so 43 01 80 is 128. A fifth octet on a 32-bit value, or a ninth on tag 46, is accepted
// when it is a leading 00 and refused when it is 01. Tags 04, 44 and 47 are no integers here, and
// 02 02 01 ends before its second octet.
TEST(BerDecode, IntegersOfEveryTag) {
  struct Case {
    std::string element;
    std::optional<std::uint64_t> value;
  } cases[] = {
      {"02 01 FF", 0xFFFFFFFFFFFFFFFFull},
      {"02 02 00 FF", 255},
      {"02 04 80 00 00 00", 0xFFFFFFFF80000000ull},
      {"02 05 00 FF FF FF FF", 0xFFFFFFFFull},
      {"02 05 01 00 00 00 00", {}},
      {"02 05 FF FF FF FF FF", {}},
      {"02 02 FF 7F", 0xFFFFFFFFFFFFFF7Full},
      {"41 05 00 FF FF FF FF", 4294967295ull},
      {"43 01 80", 128},
      {"42 04 80 00 00 01", 0x80000001ull},
      {"47 06 00 00 00 00 00 01", {}},
      {"46 09 00 FF FF FF FF FF FF FF FF", 0xFFFFFFFFFFFFFFFFull},
      {"46 09 01 00 00 00 00 00 00 00 00", {}},
      {"46 08 80 00 00 00 00 00 00 01", 0x8000000000000001ull},
      {"04 01 00", {}},
      {"44 01 00", {}},
      {"02 02 01", {}},
  };
  for (const auto& c : cases) {
    Bytes bytes = Hex(c.element);
    const std::uint8_t* cursor = bytes.data();
    std::size_t count = bytes.size();
    std::uint8_t tag = 0;
    if (c.value) {
      EXPECT_EQ(DecodeInteger(cursor, count, tag), *c.value) << c.element;
      EXPECT_EQ(tag, bytes[0]);
      EXPECT_EQ(count, 0u) << c.element;
      EXPECT_EQ(cursor, bytes.data() + bytes.size());
    } else {
      EXPECT_EQ(CodeOf([&] { DecodeInteger(cursor, count, tag); }), 2) << c.element;
      // A refused element must leave the cursor and count as they were, so the caller still stands
      // at its start.
      EXPECT_EQ(cursor, bytes.data()) << c.element;
      EXPECT_EQ(count, bytes.size()) << c.element;
    }
  }
}

TEST(BerDecode, IntegersNeedThreeBytesLeft) {
  // An empty INTEGER decodes to 0 only when another byte follows it inside its element.
  Bytes bytes = Hex("02 00 05");
  const std::uint8_t* cursor = bytes.data();
  std::size_t count = 3;
  std::uint8_t tag = 0;
  EXPECT_EQ(DecodeInteger(cursor, count, tag), 0u);
  // The element takes two of the three bytes; the 05 stays unread.
  EXPECT_EQ(count, 1u);
  cursor = bytes.data();
  count = 2;
  EXPECT_EQ(CodeOf([&] { DecodeInteger(cursor, count, tag); }), 2);
}

// Each arc after the first octet is written in groups of 7 bits, with the high bit set on all but
// the last: 81 80 01 is 1 * 16384 + 0 * 128 + 1 = 16385. The limits are tested from both sides: 8F
// FF FF FF 7F is the largest 32-bit arc and 90 80 80 80 00 is one more; first octet 77 is 119 = 2
// * 40 + 39, and 78 is refused; 128 arcs pass and 129 do not.
TEST(BerDecode, OidContents) {
  struct Case {
    Bytes contents;
    std::string text;  // empty: malformed
  } cases[] = {
      {Hex("2B 06 01 04 01 09 01"), "1.3.6.1.4.1.9.1"},
      {Hex("2B 8F FF FF FF 7F"), "1.3.4294967295"},
      {Hex("2B 90 80 80 80 00"), ""},
      {Hex("2B 06 81"), ""},
      {Hex("00"), "0.0"},
      {Hex("77"), "2.39"},
      {Hex("78"), ""},
      {Hex("80 01"), ""},
      {Hex("2B 81 80 01"), "1.3.16385"},
      {OidContents(126), testing::OidOfArcs(128)},  // 128 arcs in all
      {OidContents(127), ""},
  };
  for (const auto& c : cases) {
    if (c.text.empty()) {
      EXPECT_EQ(CodeOf([&] { DecodeOidContents(c.contents.data(), c.contents.size()); }), 2)
          << testing::ToHex(c.contents);
    } else {
      EXPECT_EQ(DecodeOidContents(c.contents.data(), c.contents.size()), c.text);
    }
  }
  // An OID of length 0 followed by another element. Both the contents decoder and the element
  // decoder must give code 1 for it, not the 2 of malformed contents.
  Bytes empty = Hex("06 00 05 00");
  EXPECT_EQ(CodeOf([&] { DecodeOidContents(empty.data(), 0); }), 1);
  const std::uint8_t* cursor = empty.data();
  std::size_t count = empty.size();
  EXPECT_EQ(CodeOf([&] { DecodeOid(cursor, count); }), 1);
}

TEST(BerDecode, OctetsAddressesAndBitStrings) {
  // Five elements back to back. Each call below starts where the one before stopped, so the calls
  // must keep this order.
  Bytes bytes = Hex("04 03 61 00 62  44 00  40 04 C0 00 02 07  03 02 04 A0  03 01 00");
  const std::uint8_t* cursor = bytes.data();
  std::size_t count = bytes.size();
  std::uint8_t tag = 0;
  auto octets = DecodeOctets(cursor, count, tag);
  EXPECT_EQ(Bytes(octets.begin(), octets.end()), Hex("61 00 62"));
  EXPECT_EQ(tag, 0x04);
  EXPECT_TRUE(DecodeOctets(cursor, count, tag).empty());
  EXPECT_EQ(tag, 0x44);
  EXPECT_EQ(DecodeIpAddress(cursor, count, tag).ToText(), "192.0.2.7");
  std::uint64_t bits = 0;
  auto bitBytes = DecodeBitString(cursor, count, tag, bits);
  EXPECT_EQ(Bytes(bitBytes.begin(), bitBytes.end()), Hex("A0"));
  // The first contents octet counts the unused bits at the end: 04 with one data octet leaves 8 -
  // 4 = 4 bits.
  EXPECT_EQ(bits, 4u);
  EXPECT_TRUE(DecodeBitString(cursor, count, tag, bits).empty());
  // Only the unused-bits octet is present, so there are no data octets, and bits must be set back
  // from 4 to 0.
  EXPECT_EQ(bits, 0u);
  EXPECT_EQ(count, 0u);

  // The spare bytes after 40 03 01 02 03 make sure that the wrong address length is what fails,
  // not the end of the data. A bit string needs at least its unused-bits octet, and 03 01 01
  // claims an unused bit without having any data octet.
  struct Bad {
    std::string element;
    int which;  // 0 octets, 1 address, 2 bit string
  } bad[] = {
      {"02 01 00", 0},
      {"04 05 00 00", 0},
      {"40 03 01 02 03 00 00", 1},
      {"40 05 01 02 03 04 05", 1},
      {"40 04 01 02 03", 1},
      {"03 00 00", 2},
      {"03 01 01", 2},
      {"04 01 00", 2},
  };
  for (const auto& b : bad) {
    Bytes data = Hex(b.element);
    const std::uint8_t* c = data.data();
    std::size_t n = data.size();
    int code = CodeOf([&] {
      if (b.which == 0) DecodeOctets(c, n, tag);
      if (b.which == 1) DecodeIpAddress(c, n, tag);
      if (b.which == 2) DecodeBitString(c, n, tag, bits);
    });
    EXPECT_EQ(code, 2) << b.element;
  }
}

TEST(BerDecode, Varbinds) {
  // The outer lengths cover name and value: 0C is 10 + 2 bytes and 0E is 5 + 9.
  Bytes bytes =
      Hex("30 0C 06 08 2B 06 01 02 01 01 01 00 05 00 "
          "30 0E 06 03 2B 06 01 06 07 2B 06 01 04 01 09 01");
  const std::uint8_t* cursor = bytes.data();
  std::size_t count = bytes.size();
  SnmpVarbind first = DecodeVarbind(cursor, count);
  EXPECT_EQ(first.oid(), "1.3.6.1.2.1.1.1.0");
  EXPECT_EQ(first.syntax(), kSyntaxNull);
  SnmpVarbind second = DecodeVarbind(cursor, count);
  EXPECT_EQ(second.oid(), "1.3.6.1");
  EXPECT_EQ(second.syntax(), kSyntaxObjectId);
  EXPECT_EQ(second.GetText(), "1.3.6.1.4.1.9.1");
  EXPECT_EQ(count, 0u);
}

TEST(BerDecode, MalformedVarbindsAreRefused) {
  // 7F is 127 contents octets, the most that the short length form can state.
  std::string oid128 = "06 7F 2B";  // 1.3 and 126 more arcs: 128 in all
  for (int i = 0; i < 126; ++i) oid128 += " 01";
  const char* cases[] = {
      "30 07 06 03 2B 06 01 05 01",           // NULL with a length of 1 (cut short)
      "30 08 06 03 2B 06 01 05 01 00",        // NULL with contents
      "30 09 06 03 2B 06 01 02 01 05 00",     // bytes after the value
      "30 08 06 03 2B 06 01 48 01 00",        // unknown tag
      "30 05 06 03 2B 06 01",                 // no value
      "30 08 06 03 7C 06 01 05 00",           // name whose first octet is 124
      "31 07 06 03 2B 06 01 05 00",           // not a SEQUENCE
      "30 08 06 03 2B 06 01 05 00",           // SEQUENCE longer than the data
      "30 07 04 03 2B 06 01 05 00",           // name that is not an OID
      "30 09 06 03 2B 06 01 06 02 2B 81",     // OID value ending inside an arc
      "30 06 06 01 00 06 01 78",              // OID value 120
      "30 0A 06 06 2B 90 80 80 80 00 05 00",  // name with an arc above 32 bits
      "30 06 06 02 2B 81 05 00",              // name ending inside an arc
  };
  for (const char* c : cases) {
    Bytes bytes = Hex(c);
    const std::uint8_t* cursor = bytes.data();
    std::size_t count = bytes.size();
    EXPECT_EQ(CodeOf([&] { DecodeVarbind(cursor, count); }), 2) << c;
  }
  // A name or OID value of 128 arcs decodes as an OID but is no valid varbind name or value.
  for (const std::string& c : {"30 81 83 " + oid128 + " 05 00", "30 81 84 06 01 2B " + oid128}) {
    // The outer lengths fit exactly, 83 being 129 + 2 and 84 being 3 + 129, so the number of arcs
    // is the only thing left to refuse.
    Bytes bytes = Hex(c);
    const std::uint8_t* cursor = bytes.data();
    std::size_t count = bytes.size();
    EXPECT_EQ(CodeOf([&] { DecodeVarbind(cursor, count); }), 2) << c.substr(0, 20);
  }
}

}  // namespace
}  // namespace cvd::snmp
