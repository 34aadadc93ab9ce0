// The mark of a trap that a receiver forwarded to its viewers: found again on every forwarded
// trap, never on a trap that an agent may legally send, and invisible to a viewer's decoder.
#include <gtest/gtest.h>

#include <algorithm>

#include "receiver/core/trap_datagram.h"
#include "receiver/tests/trap_encodings.h"
#include "snmp/snmp_pdu.h"

namespace cvd::receiver {
namespace {

using testing::EncodeTrap;
using testing::LegalTrapEncodings;

// The mark changes no field that a decoder reads, whatever the lengths around it (the
// message's and the PDU's lengths may need more octets with it).
TEST(ForwardedTrapTest, TheMarkLeavesEveryFieldAsItWasAndIsFoundAgain) {
  for (std::size_t textLength :
       {0, 10, 90, 116, 117, 118, 119, 120, 200, 224, 225, 226, 227, 240, 300, 1000}) {
    SCOPED_TRACE(textLength);
    snmp::SnmpPdu trap;
    trap.pduType = snmp::kPduTrapV1;
    trap.community = "public";
    trap.enterprise = "1.3.6.1.4.1.8072.3.2.10";
    snmp::ParseIpv4Text("10.1.2.3", trap.agentAddress);
    trap.errorStatus = 6;
    trap.errorIndex = 17;
    trap.requestId = 1700000123;
    snmp::SnmpVarbind text;
    text.SetOid("1.3.6.1.2.1.1.5.0");
    text.SetSyntax(snmp::kSyntaxOctetString);
    text.SetValue(std::string(textLength, 'x'));
    trap.varbinds.push_back(text);
    const std::vector<std::uint8_t> plain = trap.EncodePdu();
    const std::vector<std::uint8_t> marked = MarkForwarded(plain);
    EXPECT_GT(marked.size(), plain.size());
    EXPECT_LE(marked.size(), plain.size() + 6);
    EXPECT_FALSE(IsForwardedTrap(plain));
    EXPECT_TRUE(IsForwardedTrap(marked));
    EXPECT_EQ(MarkForwarded(marked), marked);  // marked once only
    // A datagram read cut short still shows the mark.
    EXPECT_TRUE(IsForwardedTrap(std::span(marked).first(std::min<std::size_t>(marked.size(), 20))));

    snmp::SnmpPdu decoded;
    decoded.DecodeMessage(marked.data(), marked.size());
    EXPECT_EQ(decoded.version, 0);
    EXPECT_EQ(decoded.community, "public");
    EXPECT_EQ(decoded.pduType, snmp::kPduTrapV1);
    EXPECT_EQ(decoded.enterprise, trap.enterprise);
    EXPECT_EQ(decoded.agentAddress.ToText(), "10.1.2.3");
    EXPECT_EQ(decoded.errorStatus, 6);
    EXPECT_EQ(decoded.errorIndex, 17);
    EXPECT_EQ(decoded.requestId, 1700000123);
    ASSERT_EQ(decoded.varbinds.size(), 1u);
    EXPECT_EQ(decoded.varbinds[0].GetText(), std::string(textLength, 'x'));
  }
  // Anything but an SNMPv1 trap stays as it was.
  snmp::SnmpPdu get;
  get.pduType = snmp::kPduGetRequest;
  get.community = "public";
  const std::vector<std::uint8_t> request = get.EncodePdu();
  EXPECT_EQ(MarkForwarded(request), request);
  EXPECT_FALSE(IsForwardedTrap(request));
}

// BER leaves the form of every length to the sender, and an agent's encoder may write any of
// them: each encoding of one trap is an agent's trap, read as the same trap; marked, each is
// a forwarded one.
TEST(ForwardedTrapTest, NoLegalEncodingOfAnAgentsTrapIsTakenForAForwardedOne) {
  for (const testing::TrapEncoding& encoding : LegalTrapEncodings()) {
    SCOPED_TRACE(encoding.name);
    const std::vector<std::uint8_t> bytes = EncodeTrap(encoding, encoding.name);
    const std::vector<std::uint8_t> marked = MarkForwarded(bytes);
    EXPECT_FALSE(IsForwardedTrap(bytes));
    EXPECT_TRUE(IsForwardedTrap(marked));
    for (const std::vector<std::uint8_t>* message : {&bytes, &marked}) {
      snmp::SnmpPdu decoded;
      ASSERT_NO_THROW(decoded.DecodeMessage(message->data(), message->size()));
      EXPECT_EQ(decoded.version, 0);
      EXPECT_EQ(decoded.community, "public");
      EXPECT_EQ(decoded.pduType, snmp::kPduTrapV1);
      EXPECT_EQ(decoded.enterprise, testing::kEncodedEnterprise);
      EXPECT_EQ(decoded.agentAddress.ToText(), testing::kEncodedAgent);
      EXPECT_EQ(decoded.errorStatus, 6);
      EXPECT_EQ(decoded.errorIndex, testing::kEncodedSpecific);
      EXPECT_EQ(decoded.requestId, 258);
      ASSERT_EQ(decoded.varbinds.size(), 1u);
      EXPECT_EQ(decoded.varbinds[0].GetText(), encoding.name);
    }
  }
}

}  // namespace
}  // namespace cvd::receiver
