/*
 * Drives a single varbind through its setters and getters to pin down which reads its syntax
 * permits and what survives a copy, a move or a refused assignment. The syntax decides how
 * contents are checked and read, so an OID value is only validated once the object-id syntax has
 * been set. Refusals are thrown codes that CodeOf turns into numbers: 2 for invalid OID text, 4
 * for a getter that does not fit the syntax, and -1 when nothing was thrown.
 */
#include "snmp/snmp_varbind.h"

#include <gtest/gtest.h>

#include "snmp/tests/test_support.h"

namespace cvd::snmp {
namespace {

using testing::CodeOf;
using testing::Hex;

TEST(SnmpVarbind, StartsEmpty) {
  SnmpVarbind varbind;
  EXPECT_EQ(varbind.oid(), "");
  EXPECT_EQ(varbind.syntax(), 0);
  EXPECT_TRUE(varbind.octets().empty());
  EXPECT_EQ(varbind.ipAddress().ToText(), "0.0.0.0");
  EXPECT_EQ(varbind.value(), 0u);
}

TEST(SnmpVarbind, EachGetterAcceptsOnlyItsSyntaxes) {
  // Tries every getter on a varbind that has a syntax but no value, so the syntax alone decides.
  // Letters are added in the fixed order I, U, C, A, T, O, which the expected strings must follow.
  auto accepted = [](std::uint8_t syntax) {
    SnmpVarbind v;
    v.SetSyntax(syntax);
    std::string which;
    if (CodeOf([&] { v.GetInteger(); }) == -1) which += "I";
    if (CodeOf([&] { v.GetUnsigned(); }) == -1) which += "U";
    if (CodeOf([&] { v.GetCounter64(); }) == -1) which += "C";
    if (CodeOf([&] { v.GetIpAddress(); }) == -1) which += "A";
    if (CodeOf([&] { v.GetText(); }) == -1) which += "T";
    if (CodeOf([&] { v.GetOctets(); }) == -1) which += "O";
    return which;
  };
  struct Case {
    std::uint8_t syntax;
    const char* getters;
  } cases[] = {
      {kSyntaxInteger, "I"},      {kSyntaxBitString, "O"},
      {kSyntaxOctetString, "TO"}, {kSyntaxNull, ""},
      {kSyntaxObjectId, "T"},     {kSyntaxIpAddress, "A"},
      {kSyntaxCounter32, "U"},    {kSyntaxGauge32, "U"},
      {kSyntaxTimeTicks, "U"},    {kSyntaxOpaque, "TO"},
      {kSyntaxNsapAddress, "TO"}, {kSyntaxCounter64, "C"},
      {kSyntaxUInteger32, "U"},   {kSyntaxNoSuchObject, ""},
      {kSyntaxEndOfMibView, ""},  {0, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(accepted(c.syntax), c.getters) << int(c.syntax);

  // The table above shows only that a getter throws; this checks which code it throws.
  SnmpVarbind counter;
  counter.SetSyntax(kSyntaxCounter32);
  EXPECT_EQ(CodeOf([&] { counter.GetInteger(); }), 4);
}

TEST(SnmpVarbind, TextStopsAtZeroByteButOctetsKeepEveryByte) {
  SnmpVarbind v;
  v.SetSyntax(kSyntaxOctetString);
  v.SetValue(Hex("61 62 00 63 64"));
  EXPECT_EQ(v.GetText(), "ab");
  EXPECT_EQ(v.GetOctets(), Hex("61 62 00 63 64"));
  v.SetValue("xyz");
  EXPECT_EQ(v.GetOctets(), Hex("78 79 7A"));
}

TEST(SnmpVarbind, NumbersReadThroughTheirWidth) {
  SnmpVarbind v;
  v.SetSyntax(kSyntaxInteger);
  // 0xFFFFFF7F is 2^32 - 129, which reads as -129 in a signed 32-bit integer.
  v.SetValue32(0xFFFFFF7Fu);
  EXPECT_EQ(v.GetInteger(), -129);
  v.SetSyntax(kSyntaxCounter64);
  v.SetValue64(0x123456789ABCDEF0ull);
  EXPECT_EQ(v.GetCounter64(), 0x123456789ABCDEF0ull);
  // Changing the syntax keeps the stored number, and the 32-bit getter returns its low half.
  v.SetSyntax(kSyntaxGauge32);
  EXPECT_EQ(v.GetUnsigned(), 0x9ABCDEF0u);
}

TEST(SnmpVarbind, InvalidOidTextLeavesTheVarbindUnchanged) {
  SnmpVarbind v;
  v.SetOid("1.3.6.1.2.1.1.5.0");
  // Under a first arc of 0 or 1 the second may be at most 39.
  EXPECT_EQ(CodeOf([&] { v.SetOid("1.40.1"); }), 2);
  EXPECT_EQ(v.oid(), "1.3.6.1.2.1.1.5.0");

  v.SetSyntax(kSyntaxObjectId);
  v.SetValue("1.3.6.1.4.1.9.1");
  EXPECT_EQ(CodeOf([&] { v.SetValue("not.an.oid"); }), 2);
  // These bytes spell "1.3" and a zero byte, which is refused and not taken as the end of the
  // text.
  EXPECT_EQ(CodeOf([&] { v.SetValue(Hex("31 2E 33 00")); }), 2);
  EXPECT_EQ(v.GetText(), "1.3.6.1.4.1.9.1");

  // Any text is a value of the other syntaxes.
  v.SetSyntax(kSyntaxOctetString);
  v.SetValue("not.an.oid");
  EXPECT_EQ(v.GetText(), "not.an.oid");
}

TEST(SnmpVarbind, LongNamesAndValuesSurviveCopiesAndMoves) {
  std::string longOid = "1.3.6.1.4.1.32473.1";
  for (int i = 0; i < 40; ++i) longOid += "." + std::to_string(1000 + i);
  SnmpVarbind v;
  v.SetOid(longOid);
  v.SetSyntax(kSyntaxOctetString);
  v.SetValue(std::string(300, 'v'));
  SnmpVarbind copy = v;
  SnmpVarbind moved = std::move(v);
  EXPECT_EQ(copy.oid(), longOid);
  EXPECT_EQ(moved.oid(), longOid);
  EXPECT_EQ(moved.GetText(), std::string(300, 'v'));
  copy.SetOid("1.3");  // shorter contents reuse the larger storage
  copy.SetValue("x");
  EXPECT_EQ(copy.oid(), "1.3");
  EXPECT_EQ(copy.GetText(), "x");
  SnmpVarbind& self = moved;
  // Assigning a varbind to itself must not release or clear its own storage.
  moved = self;
  EXPECT_EQ(moved.oid(), longOid);
  copy = std::move(moved);
  EXPECT_EQ(copy.GetText(), std::string(300, 'v'));
}

TEST(SnmpVarbind, CopiesCarryEveryField) {
  SnmpVarbind v;
  v.SetOid("1.3.6.1.2.1.2.2.1.3.7");
  v.SetSyntax(kSyntaxBitString);
  v.SetBitString(Hex("A0 0F"), 12);
  SnmpIpAddress address;
  ParseIpv4Text("192.0.2.7", address);
  // The address has its own field, so setting it leaves the bits and their count of 12 alone. It
  // is read back through ipAddress() because GetIpAddress would throw under this syntax.
  v.SetIpAddress(address);
  SnmpVarbind copy = v;
  EXPECT_EQ(copy.oid(), v.oid());
  EXPECT_EQ(copy.syntax(), kSyntaxBitString);
  EXPECT_EQ(copy.GetOctets(), Hex("A0 0F"));
  EXPECT_EQ(copy.value(), 12u);
  EXPECT_EQ(copy.ipAddress(), address);
}

}  // namespace
}  // namespace cvd::snmp
