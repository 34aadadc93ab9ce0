// Names and OID values are kept in their encoded form and made text only when read: both forms
// must say the same thing, however the OID was spelled, set, copied or read.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "snmp/ber.h"
#include "snmp/tests/test_support.h"

namespace cvd::snmp {
namespace {

using testing::Bytes;
using testing::CodeOf;
using testing::Hex;
using testing::ToHex;

// A length in BER, short form or 0x82 and two octets.
Bytes Length(std::size_t length) {
  if (length < 128) return {static_cast<std::uint8_t>(length)};
  return {0x82, static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length)};
}

Bytes Element(std::uint8_t tag, const Bytes& contents) {
  Bytes element{tag};
  Bytes length = Length(contents.size());
  element.insert(element.end(), length.begin(), length.end());
  element.insert(element.end(), contents.begin(), contents.end());
  return element;
}

// A varbind whose name and OID value both have these contents.
Bytes VarbindOfOid(const Bytes& contents) {
  Bytes oid = Element(0x06, contents);
  Bytes inner = oid;
  inner.insert(inner.end(), oid.begin(), oid.end());
  return Element(0x30, inner);
}

SnmpVarbind DecodedVarbind(const Bytes& bytes) {
  const std::uint8_t* cursor = bytes.data();
  std::size_t count = bytes.size();
  SnmpVarbind varbind = DecodeVarbind(cursor, count);
  EXPECT_EQ(count, 0u);
  return varbind;
}

Bytes EncodedVarbind(const SnmpVarbind& varbind) {
  Bytes buffer(8192);
  std::uint8_t* position = buffer.data() + buffer.size();
  EncodeVarbind(varbind, position, buffer.data());
  return Bytes(position, buffer.data() + buffer.size());
}

// 1.3 and `count` arcs of 1000 and more: two octets each, longer than a varbind keeps inline.
std::pair<Bytes, std::string> LongOid(int count) {
  Bytes contents{0x2B};
  std::string text = "1.3";
  for (int i = 0; i < count; ++i) {
    std::uint32_t arc = 1000u + static_cast<std::uint32_t>(i);
    contents.insert(contents.end(), {static_cast<std::uint8_t>(0x80 | (arc >> 7)),
                                     static_cast<std::uint8_t>(arc & 0x7F)});
    text += "." + std::to_string(arc);
  }
  return {contents, text};
}

TEST(VarbindOids, ReceivedContentsReadAsTextAndEncodeInShortestForm) {
  auto [longContents, longText] = LongOid(100);
  struct Case {
    Bytes contents;
    std::string text;
    Bytes encoded;  // the contents as they go out again
  } cases[] = {
      {Hex("2B 06 01 04 01 81 FD 59 01"), "1.3.6.1.4.1.32473.1", Hex("2B 06 01 04 01 81 FD 59 01")},
      {Hex("2B 8F FF FF FF 7F 00"), "1.3.4294967295.0", Hex("2B 8F FF FF FF 7F 00")},
      {Hex("00"), "0.0", Hex("00")},
      {Hex("77 7F"), "2.39.127", Hex("77 7F")},
      // Leading zero groups read as the number they spell and leave in the shortest form.
      {Hex("2B 80 01"), "1.3.1", Hex("2B 01")},
      {Hex("2B 80 80 80 80 80 81 00 05"), "1.3.128.5", Hex("2B 81 00 05")},
      {longContents, longText, longContents},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    SnmpVarbind varbind = DecodedVarbind(VarbindOfOid(c.contents));
    // A copy and a move made before anyone read the text make it themselves.
    SnmpVarbind copy = varbind;
    SnmpVarbind moved = std::move(copy);
    EXPECT_EQ(varbind.oid(), c.text);
    EXPECT_EQ(varbind.GetText(), c.text);
    EXPECT_EQ(std::string(varbind.octets().begin(), varbind.octets().end()), c.text);
    EXPECT_EQ(moved.oid(), c.text);
    EXPECT_EQ(moved.GetText(), c.text);
    EXPECT_EQ(ToHex(EncodedVarbind(varbind)), ToHex(VarbindOfOid(c.encoded)));
    EXPECT_EQ(ToHex(EncodedVarbind(moved)), ToHex(VarbindOfOid(c.encoded)));
    // A copy made after the text was read carries it.
    SnmpVarbind later = varbind;
    EXPECT_EQ(later.oid(), c.text);
    EXPECT_EQ(ToHex(EncodedVarbind(later)), ToHex(VarbindOfOid(c.encoded)));
  }
}

TEST(VarbindOids, SetTextsKeepTheirSpelling) {
  // Leading zeros of later arcs are read as numbers; the text stays as it was given.
  SnmpVarbind padded = testing::Binding("1.3.06.0001", kSyntaxObjectId);
  padded.SetValue("1.3.006");
  EXPECT_EQ(padded.oid(), "1.3.06.0001");
  EXPECT_EQ(padded.GetText(), "1.3.006");
  EXPECT_EQ(ToHex(EncodedVarbind(padded)), "30 09 06 03 2B 06 01 06 02 2B 06");

  // A first arc written with a leading zero is valid text the encoder refuses, as it was.
  SnmpVarbind firstArc = testing::Binding("01.3.6", kSyntaxNull);
  EXPECT_EQ(firstArc.oid(), "01.3.6");
  EXPECT_EQ(CodeOf([&] { EncodedVarbind(firstArc); }), 2);
  SnmpVarbind firstArcValue = testing::Binding("1.3", kSyntaxObjectId);
  firstArcValue.SetValue("02.3");
  EXPECT_EQ(firstArcValue.GetText(), "02.3");
  EXPECT_EQ(CodeOf([&] { EncodedVarbind(firstArcValue); }), 2);

  // An OID value read under another syntax is its text.
  SnmpVarbind value = testing::Binding("1.3.6.1.2.1.1.2.0", kSyntaxObjectId);
  value.SetValue("1.3.6.1.4.1.9.1");
  value.SetSyntax(kSyntaxOctetString);
  Bytes octets = value.GetOctets();
  EXPECT_EQ(std::string(octets.begin(), octets.end()), "1.3.6.1.4.1.9.1");
  SnmpVarbind back = DecodedVarbind(EncodedVarbind(value));
  EXPECT_EQ(back.syntax(), kSyntaxOctetString);
  EXPECT_EQ(back.GetText(), "1.3.6.1.4.1.9.1");
}

TEST(VarbindOids, NamesAndValuesSetFromTheirOwnText) {
  auto [contents, longText] = LongOid(60);
  for (const std::string& text : {std::string("1.3.6.1.2.1.1.5.0"), longText}) {
    SCOPED_TRACE(text.size());
    SnmpVarbind varbind = DecodedVarbind(VarbindOfOid(Hex("2B 06 01")));
    varbind.SetOid(text);
    varbind.SetOid(varbind.oid());
    EXPECT_EQ(varbind.oid(), text);
    varbind.SetValue(text);
    varbind.SetValue(varbind.GetText());
    varbind.SetValue(varbind.octets());
    EXPECT_EQ(varbind.GetText(), text);
    SnmpVarbind back = DecodedVarbind(EncodedVarbind(varbind));
    EXPECT_EQ(back.oid(), text);
    EXPECT_EQ(back.GetText(), text);
    // Plain octets set from an OID value's own text.
    varbind.SetSyntax(kSyntaxOctetString);
    varbind.SetValue(varbind.octets());
    EXPECT_EQ(varbind.GetText(), text);
  }
}

TEST(VarbindOids, ReadersOnSeveralThreadsSeeOneText) {
  auto [longContents, longText] = LongOid(40);
  for (const auto& [contents, text] :
       {std::pair<Bytes, std::string>{Hex("2B 06 01 02 01 02 02 01 08 07"),
                                      "1.3.6.1.2.1.2.2.1.8.7"},
        std::pair<Bytes, std::string>{longContents, longText}}) {
    for (int round = 0; round < 20; ++round) {
      const SnmpVarbind varbind = DecodedVarbind(VarbindOfOid(contents));
      std::vector<std::string> seen(8);
      std::vector<std::thread> readers;
      for (std::string& mine : seen) {
        readers.emplace_back(
            [&varbind, &mine] { mine = std::string(varbind.oid()) + " " + varbind.GetText(); });
      }
      for (std::thread& reader : readers) reader.join();
      for (const std::string& mine : seen) EXPECT_EQ(mine, text + " " + text);
    }
  }
}

}  // namespace
}  // namespace cvd::snmp
