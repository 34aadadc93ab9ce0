/*
 * Checks the exact bytes the BER encoders write, the codes they fail with, and that encoded
 * varbinds decode back to the same content. The encoders fill a buffer from its end towards its
 * start: each gets the current position and the start of the buffer, and moves the position down
 * to the first byte it wrote. Contents can so be written before the header that needs their
 * length. Encoded wraps this for one call and returns the bytes as hex text. Failures are code 1
 * for a length above 4096, 2 for a bad OID or syntax, and 8 for lack of room.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "snmp/ber.h"
#include "snmp/tests/test_support.h"

namespace cvd::snmp {
namespace {

using testing::Bytes;
using testing::CodeOf;
using testing::Hex;
using testing::ToHex;

using Encoder = std::function<void(std::uint8_t*&, const std::uint8_t*)>;

// What an encoder writes at the end of a buffer of `size` bytes.
std::string Encoded(const Encoder& encode, std::size_t size = 8192) {
  // The default size is well above the 4096-byte length limit, so tests of that limit do not run
  // out of room first.
  Bytes buffer(size);
  std::uint8_t* position = buffer.data() + buffer.size();
  encode(position, buffer.data());
  // After the call the position marks the first byte written, and the output runs from there to
  // the end of the buffer.
  return ToHex(Bytes(position, buffer.data() + buffer.size()));
}

// Leading octets are dropped as long as the sign bit stays right: 128 needs 00 80 because 80 alone
// would read as -128, and -129 needs FF 7F.
TEST(BerEncode, IntegersInFewestOctets) {
  struct Case {
    std::int32_t value;
    const char* bytes;
  } cases[] = {
      {0, "02 01 00"},
      {127, "02 01 7F"},
      {128, "02 02 00 80"},
      {-1, "02 01 FF"},
      {-128, "02 01 80"},
      {-129, "02 02 FF 7F"},
      {256, "02 02 01 00"},
      {2147483647, "02 04 7F FF FF FF"},
      {-2147483647 - 1, "02 04 80 00 00 00"},
      {1001, "02 02 03 E9"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Encoded([&](auto& p, auto s) { EncodeInteger(0x02, c.value, p, s); }), c.bytes)
        << c.value;
  }
}

// The contents are read as signed, so a value whose top bit is set gets a 00 in front. The largest
// 32-bit value thus takes five octets and the largest 64-bit value nine.
TEST(BerEncode, UnsignedAndCounter64KeepTheHighBitClear) {
  struct Case {
    std::uint64_t value;
    bool is64;
    const char* bytes;
  } cases[] = {
      {0, false, "41 01 00"},
      {127, false, "41 01 7F"},
      {128, false, "41 02 00 80"},
      {2147483648u, false, "41 05 00 80 00 00 00"},
      {4294967295u, false, "41 05 00 FF FF FF FF"},
      {0, true, "46 01 00"},
      {4294967296ull, true, "46 05 01 00 00 00 00"},
      {9223372036854775808ull, true, "46 09 00 80 00 00 00 00 00 00 00"},
      {18446744073709551615ull, true, "46 09 00 FF FF FF FF FF FF FF FF"},
  };
  for (const auto& c : cases) {
    std::string bytes = Encoded([&](auto& p, auto s) {
      if (c.is64) {
        EncodeCounter64(0x46, c.value, p, s);
      } else {
        EncodeUnsigned(0x41, static_cast<std::uint32_t>(c.value), p, s);
      }
    });
    EXPECT_EQ(bytes, c.bytes) << c.value;
  }
}

TEST(BerEncode, OctetLengthsShortAndLong) {
  auto header = [](std::size_t length) {
    Bytes bytes(length, 0x41);
    std::string hex = Encoded([&](auto& p, auto s) { EncodeOctets(0x04, bytes, p, s); });
    // Eight characters of hex text are three octets: the tag and the next two. An empty string
    // encodes to only two octets, and substr then returns all of it.
    return hex.substr(0, 8);
  };
  EXPECT_EQ(header(0), "04 00");
  EXPECT_EQ(header(127), "04 7F 41");
  // From 128 on the length always takes the two-octet long form, 82 00 80, and not the shorter 81
  // 80.
  EXPECT_EQ(header(128), "04 82 00");  // 04 82 00 80
  EXPECT_EQ(header(4096), "04 82 10");
  // 4096 is the largest length a header can state; one more fails with code 1, both through
  // EncodeOctets and in EncodeHeader itself.
  Bytes tooLong(4097, 0);
  EXPECT_EQ(CodeOf([&] { Encoded([&](auto& p, auto s) { EncodeOctets(0x04, tooLong, p, s); }); }),
            1);
  EXPECT_EQ(CodeOf([&] { Encoded([&](auto& p, auto s) { EncodeHeader(0x30, 4097, p, s); }); }), 1);
  EXPECT_EQ(Encoded([&](auto& p, auto s) { EncodeHeader(0x30, 128, p, s); }), "30 82 00 80");
  EXPECT_EQ(Encoded([&](auto& p, auto s) { EncodeEmpty(0x81, p, s); }), "81 00");
}

// The first two arcs share an octet, so 2.39 gives 2 * 40 + 39 = 119 = 77. Arc 32473 is 1 * 16384
// + 125 * 128 + 89, written 81 FD 59. An OID needs two arcs at least, a first arc of 0 to 2, a
// second below 40 after a first arc of 1, no empty arc, and no arc above 32 bits.
TEST(BerEncode, ObjectIdentifiers) {
  struct Case {
    std::string text;
    const char* bytes;  // null: code 2
  } cases[] = {
      {"1.3.6.1.4.1.9.1", "06 07 2B 06 01 04 01 09 01"},
      {"1.3", "06 01 2B"},
      {"0.0", "06 01 00"},
      {"2.39.128", "06 03 77 81 00"},
      {"1.3.4294967295", "06 06 2B 8F FF FF FF 7F"},
      {"1.3.6.1.4.1.32473.1", "06 09 2B 06 01 04 01 81 FD 59 01"},
      {"1", nullptr},
      {"3.1", nullptr},
      {"1.40", nullptr},
      {"1.3.", nullptr},
      {"1.3.x", nullptr},
      {"10.3", nullptr},
      {"", nullptr},
      {"1..3", nullptr},
      {"1.3.4294967296", nullptr},
  };
  for (const auto& c : cases) {
    Encoder encode = [&](auto& p, auto s) { EncodeOid(c.text, p, s); };
    if (c.bytes) {
      EXPECT_EQ(Encoded(encode), c.bytes) << c.text;
    } else {
      EXPECT_EQ(CodeOf([&] { Encoded(encode); }), 2) << c.text;
    }
  }
  std::string text128 = testing::OidOfArcs(128);
  EXPECT_NO_THROW(Encoded([&](auto& p, auto s) { EncodeOid(text128, p, s); }));
  // One more arc makes 129, which is over the limit the decoder keeps too.
  EXPECT_EQ(CodeOf([&] { Encoded([&](auto& p, auto s) { EncodeOid(text128 + ".1", p, s); }); }), 2);
}

TEST(BerEncode, FullBufferFailsAndWritesNothing) {
  Bytes buffer(6, 0xEE);
  std::uint8_t* position = buffer.data() + buffer.size();
  EncodeInteger(0x02, 1001, position, buffer.data());  // 4 bytes; 2 left
  std::uint8_t* before = position;
  Bytes octets{1};
  // Each of these needs three or four bytes and two are left. They share one position, so an
  // attempt that moved it before failing would show in the checks below.
  int codes[] = {
      CodeOf([&] { EncodeInteger(0x02, 1001, position, buffer.data()); }),
      CodeOf([&] { EncodeOctets(0x04, octets, position, buffer.data()); }),
      CodeOf([&] { EncodeOid("1.3", position, buffer.data()); }),
      CodeOf([&] { EncodeHeader(0x30, 200, position, buffer.data()); }),
      CodeOf([&] { EncodeUnsigned(0x43, 300, position, buffer.data()); }),
  };
  for (int code : codes) EXPECT_EQ(code, 8);
  EXPECT_EQ(position, before);
  // The two free bytes still hold the filler, so no attempt left a partial element behind.
  EXPECT_EQ(buffer[0], 0xEE);
  EXPECT_EQ(buffer[1], 0xEE);
  EncodeEmpty(0x05, position, buffer.data());  // exactly fills the buffer
  EXPECT_EQ(position, buffer.data());
}

TEST(BerEncode, BitStrings) {
  SnmpVarbind v;
  v.SetSyntax(kSyntaxBitString);
  // One octet holding 4 bits has 8 - 4 = 4 unused, which is the 04 in front of the data.
  v.SetBitString(Hex("A0"), 4);
  EXPECT_EQ(Encoded([&](auto& p, auto s) { EncodeBitString(v, p, s); }), "03 02 04 A0");
  v.SetBitString(Hex("FF 01"), 16);
  EXPECT_EQ(Encoded([&](auto& p, auto s) { EncodeBitString(v, p, s); }), "03 03 00 FF 01");
  // The unused-bits octet counts towards the length, so 4095 data octets make 4096, the most
  // allowed. One more octet fails, here with code 8 rather than the 1 of EncodeOctets.
  v.SetBitString(Bytes(4095, 0), 4095 * 8);
  EXPECT_NO_THROW(Encoded([&](auto& p, auto s) { EncodeBitString(v, p, s); }));
  v.SetBitString(Bytes(4096, 0), 4096 * 8);
  EXPECT_EQ(CodeOf([&] { Encoded([&](auto& p, auto s) { EncodeBitString(v, p, s); }); }), 8);
}

SnmpVarbind MakeVarbind(std::uint8_t syntax) {
  // The name ends in the syntax number, so the trace of a failed round trip tells which syntax it
  // was.
  return testing::Binding("1.3.6.1.4.1.32473.1.2." + std::to_string(syntax), syntax);
}

TEST(BerEncode, VarbindsOfEverySyntaxDecodeBackUnchanged) {
  std::vector<SnmpVarbind> varbinds;
  for (std::uint8_t syntax :
       {kSyntaxNull, kSyntaxNoSuchObject, kSyntaxNoSuchInstance, kSyntaxEndOfMibView}) {
    varbinds.push_back(MakeVarbind(syntax));
  }
  // The values lie on both sides of the sign bit, where a lost or extra leading 00 would change
  // the result.
  for (std::uint32_t value : {0u, 1u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFF7Fu, 0xFFFFFFFFu}) {
    for (std::uint8_t syntax :
         {kSyntaxInteger, kSyntaxCounter32, kSyntaxGauge32, kSyntaxTimeTicks, kSyntaxUInteger32}) {
      varbinds.push_back(MakeVarbind(syntax));
      varbinds.back().SetValue32(value);
    }
  }
  for (std::uint64_t value : {0ull, 0x8000000000000000ull, 0xFFFFFFFFFFFFFFFFull, 1ull << 40}) {
    varbinds.push_back(MakeVarbind(kSyntaxCounter64));
    varbinds.back().SetValue64(value);
  }
  for (std::uint8_t syntax : {kSyntaxOctetString, kSyntaxOpaque, kSyntaxNsapAddress}) {
    // 200 octets need the long length form; 0 and 5 use the short one.
    for (std::size_t length : {0, 5, 200}) {
      varbinds.push_back(MakeVarbind(syntax));
      Bytes bytes(length);
      for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7);
      varbinds.back().SetValue(bytes);
    }
  }
  varbinds.push_back(MakeVarbind(kSyntaxObjectId));
  varbinds.back().SetValue("1.3.6.1.4.1.9.1");
  varbinds.push_back(MakeVarbind(kSyntaxIpAddress));
  SnmpIpAddress address;
  ParseIpv4Text("127.0.0.1", address);
  varbinds.back().SetIpAddress(address);
  varbinds.push_back(MakeVarbind(kSyntaxBitString));
  // 10 bits fill two octets with 6 bits unused, and those low six bits of C0 are zero.
  varbinds.back().SetBitString(Hex("A5 C0"), 10);

  for (const SnmpVarbind& v : varbinds) {
    Bytes buffer(1024);
    std::uint8_t* position = buffer.data() + buffer.size();
    EncodeVarbind(v, position, buffer.data());
    const std::uint8_t* cursor = position;
    // Just the bytes written are handed to the decoder, so a count of 0 afterwards proves that it
    // consumed the whole encoding.
    std::size_t count = static_cast<std::size_t>(buffer.data() + buffer.size() - position);
    SnmpVarbind back = DecodeVarbind(cursor, count);
    SCOPED_TRACE(v.oid());
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(back.oid(), v.oid());
    EXPECT_EQ(back.syntax(), v.syntax());
    EXPECT_TRUE(std::ranges::equal(back.octets(), v.octets()));
    EXPECT_EQ(back.ipAddress(), v.ipAddress());
    // INTEGER keeps the low 32 bits; every other syntax its value exactly.
    EXPECT_EQ(back.value(), v.value());
  }
}

TEST(BerEncode, VarbindOfUnknownSyntaxOrBadNameFails) {
  // Has a name, but no syntax was ever set.
  SnmpVarbind none;
  none.SetOid("1.3.6.1");
  EXPECT_EQ(CodeOf([&] { Encoded([&](auto& p, auto s) { EncodeVarbind(none, p, s); }); }), 2);
  SnmpVarbind noName;
  noName.SetSyntax(kSyntaxNull);
  EXPECT_EQ(CodeOf([&] { Encoded([&](auto& p, auto s) { EncodeVarbind(noName, p, s); }); }), 2);
  SnmpVarbind badValue = MakeVarbind(kSyntaxOctetString);
  // The text goes in while the syntax is still OCTET STRING; the change to OBJECT IDENTIFIER
  // afterwards makes the encoder treat the value as an OID, which must fail with code 2.
  badValue.SetValue("1.3.x");
  badValue.SetSyntax(kSyntaxObjectId);
  EXPECT_EQ(CodeOf([&] { Encoded([&](auto& p, auto s) { EncodeVarbind(badValue, p, s); }); }), 2);
}

}  // namespace
}  // namespace cvd::snmp
