// The mark of a trap that a receiver forwarded to its viewers: found again on every forwarded
// trap, never on a trap that an agent may legally send, and invisible to a viewer's decoder.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "receiver/core/trap_datagram.h"
#include "receiver/tests/trap_encodings.h"
#include "snmp/snmp_pdu.h"

namespace cvd::receiver {
namespace {

using testing::Bytes;
using testing::EncodeTrap;
using testing::GenericMarkEnd;
using testing::LegalTrapEncodings;

// How a receiver of the previous build tells a trap that a receiver forwarded: an SNMPv1
// Trap-PDU message whose version is 0 in one octet and whose agent address's length is written
// in the long form with one length octet (40 81 04). Lengths are short or long with one or two
// octets, as the SNMP library reads them.
bool PreviousBuildTakesForForwarded(const Bytes& bytes) {
  std::size_t at = 0;
  // The next element's tag, content length and header size; false when it is not there whole.
  auto element = [&](std::uint8_t tag, std::size_t& length, std::size_t& header) {
    if (bytes.size() < at + 2 || bytes[at] != tag) return false;
    const std::size_t octets = bytes[at + 1] < 0x80 ? 0 : bytes[at + 1] & 0x7F;
    if (octets > 2 || bytes.size() < at + 2 + octets) return false;
    length = octets == 0 ? bytes[at + 1] : 0;
    for (std::size_t i = 0; i < octets; ++i) length = (length << 8) | bytes[at + 2 + i];
    header = 2 + octets;
    return bytes.size() >= at + header + length || tag == 0x30 || tag == 0xA4;
  };
  std::size_t length = 0;
  std::size_t header = 0;
  if (!element(0x30, length, header)) return false;
  at += header;
  if (!element(0x02, length, header) || length != 1 || bytes[at + header] != 0) return false;
  at += header + length;
  if (!element(0x04, length, header)) return false;
  at += header + length;
  if (!element(0xA4, length, header)) return false;
  at += header;
  if (!element(0x06, length, header)) return false;
  at += header + length;
  return element(0x40, length, header) && length == 4 && header == 3 && bytes[at + 1] == 0x81;
}

// A trap as a receiver built before this one marked it: its version written in two octets
// (02 02 00 00). `plain` holds short lengths only.
Bytes MarkedByItsVersion(const Bytes& plain) {
  Bytes marked = plain;
  ++marked[1];  // the message's length
  marked.insert(marked.begin() + 3, 0x00);
  marked[3] = 0x02;
  marked[4] = 0x00;
  return marked;
}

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
    // A datagram read cut short (as the syslog port reads one) still shows the mark.
    EXPECT_TRUE(IsForwardedTrap(std::span(marked).first(std::min<std::size_t>(marked.size(), 48))));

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

// Receivers of the previous build look for the agent address's length in the long form
// (40 81 04): a trap this receiver forwards carries it, so that two receivers of different
// builds that register each other never loop either. An item that a receiver of the previous
// build forwarded carries that mark alone, which is legal BER: here it is an agent's trap
// (stored once, then forwarded with this build's mark, which that receiver ignores). An item
// marked by a receiver built since, by its version in two octets, is a forwarded one here.
TEST(ForwardedTrapTest, ReceiversOfThePreviousBuildTakeOurForwardedTrapsForForwarded) {
  for (const testing::TrapEncoding& encoding : LegalTrapEncodings()) {
    SCOPED_TRACE(encoding.name);
    const Bytes bytes = EncodeTrap(encoding, encoding.name);
    EXPECT_TRUE(PreviousBuildTakesForForwarded(MarkForwarded(bytes)));
    EXPECT_EQ(PreviousBuildTakesForForwarded(bytes),
              encoding.address == testing::LengthForm::OneOctet);
  }
  const testing::TrapEncoding shortLengths = LegalTrapEncodings().front();
  const testing::TrapEncoding addressLongForm = {
      "ForwardedByThePreviousBuild", testing::LengthForm::Short, testing::LengthForm::OneOctet};
  const Bytes previous = EncodeTrap(addressLongForm, "previous");
  ASSERT_TRUE(PreviousBuildTakesForForwarded(previous));
  EXPECT_FALSE(IsForwardedTrap(previous));
  const Bytes byVersion = MarkedByItsVersion(EncodeTrap(shortLengths, "by version"));
  EXPECT_TRUE(IsForwardedTrap(byVersion));
  snmp::SnmpPdu decoded;
  ASSERT_NO_THROW(decoded.DecodeMessage(byVersion.data(), byVersion.size()));
  EXPECT_EQ(decoded.varbinds.at(0).GetText(), "by version");
}

// BER leaves the form of every length to the sender, and an agent's encoder may write any of
// them; an encoder may also write every integer at a fixed width, the generic number with two
// or more octets in front of its fewest: each encoding of one trap is an agent's trap, read as
// the same trap; marked, each is a forwarded one, its generic number one octet longer than its
// fewest.
TEST(ForwardedTrapTest, NoLegalEncodingOfAnAgentsTrapIsTakenForAForwardedOne) {
  std::vector<testing::TrapEncoding> encodings = LegalTrapEncodings();
  encodings.insert(encodings.end(), testing::FixedWidthTrapEncodings().begin(),
                   testing::FixedWidthTrapEncodings().end());
  for (const testing::TrapEncoding& encoding : encodings) {
    SCOPED_TRACE(encoding.name);
    const std::vector<std::uint8_t> bytes = EncodeTrap(encoding, encoding.name);
    const std::vector<std::uint8_t> marked = MarkForwarded(bytes);
    EXPECT_FALSE(IsForwardedTrap(bytes));
    EXPECT_TRUE(IsForwardedTrap(marked));
    EXPECT_EQ(MarkForwarded(marked), marked);
    const std::uint8_t markedGeneric[] = {0x02, 0x02, 0x00, encoding.generic};
    EXPECT_NE(std::search(marked.begin(), marked.end(), std::begin(markedGeneric),
                          std::end(markedGeneric)),
              marked.end());
    for (const std::vector<std::uint8_t>* message : {&bytes, &marked}) {
      snmp::SnmpPdu decoded;
      ASSERT_NO_THROW(decoded.DecodeMessage(message->data(), message->size()));
      EXPECT_EQ(decoded.version, 0);
      EXPECT_EQ(decoded.community, "public");
      EXPECT_EQ(decoded.pduType, snmp::kPduTrapV1);
      EXPECT_EQ(decoded.enterprise, testing::kEncodedEnterprise);
      EXPECT_EQ(decoded.agentAddress.ToText(), testing::kEncodedAgent);
      EXPECT_EQ(decoded.errorStatus, encoding.generic);
      EXPECT_EQ(decoded.errorIndex, testing::kEncodedSpecific);
      EXPECT_EQ(decoded.requestId, 258);
      ASSERT_EQ(decoded.varbinds.size(), 1u);
      EXPECT_EQ(decoded.varbinds[0].GetText(), encoding.name);
    }
  }
}

// The trap thread takes a Trap-PDU whatever version its message claims and whatever generic
// number it carries, and the viewer thread forwards it so: the forwarded trap must carry the
// mark all the same, or a receiver registered as a viewer would store it and send it back.
// Only a generic number below -2^23 cannot carry it (its marked form, five octets led by FF,
// is more than our decoder reads): such a trap comes back unmarked, and goes to no viewer.
TEST(ForwardedTrapTest, EveryTrapTheReceiverTakesIsForwardedMarked) {
  struct Case {
    const char* name;
    std::int32_t version;
    std::int32_t generic;
    bool marked;
  };
  const Case cases[] = {
      {"SNMPv1", 0, 6, true},
      {"GenericHighestInOneOctet", 0, 127, true},
      {"GenericInTwoOctets", 0, 128, true},
      {"GenericHighest", 0, 2147483647, true},
      {"GenericNegative", 0, -1, true},
      {"GenericLowestMarked", 0, -8388608, true},
      {"GenericBelowTheMark", 0, -8388609, false},
      {"GenericLowest", 0, -2147483647 - 1, false},
      {"VersionSNMPv2c", 1, 6, true},
      {"VersionSNMPv3", 3, 2, true},
      {"VersionNegative", -29, 6, true},
      {"VersionInTwoOctets", 256, 6, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    snmp::SnmpPdu trap;
    trap.version = c.version;
    trap.pduType = snmp::kPduTrapV1;
    trap.community = "public";
    trap.enterprise = "1.3.6.1.4.1.8072.3.2.10";
    trap.errorStatus = c.generic;
    trap.errorIndex = 1;
    const std::vector<std::uint8_t> plain = trap.EncodePdu();
    snmp::SnmpPdu taken;
    ASSERT_EQ(DecodeDatagram(plain, taken), DatagramRead::kMessage);
    EXPECT_FALSE(IsForwardedTrap(plain));
    const std::vector<std::uint8_t> forwarded = MarkForwarded(taken.EncodePdu());
    EXPECT_EQ(IsForwardedTrap(forwarded), c.marked);
    EXPECT_EQ(MarkForwarded(forwarded), forwarded);
    if (!c.marked) {
      EXPECT_EQ(forwarded, plain);
    }
    snmp::SnmpPdu seen;
    ASSERT_EQ(DecodeDatagram(forwarded, seen), DatagramRead::kMessage);
    EXPECT_EQ(seen.EncodePdu(), plain);  // a viewer reads the trap as it was
  }
}

// The trap and syslog ports look for the mark in every datagram before anything else, and a
// datagram may end anywhere (a sender's cut, or the syslog port's read of a long one): the
// reader looks at no octet past the end. An agent's trap cut anywhere is no forwarded one; a
// forwarded trap shows its mark once the marked element is there whole.
TEST(ForwardedTrapTest, ADatagramCutShortAnywhereIsReadWithinItsOctets) {
  // An agent's trap that ends right after its generic-trap number, written in one octet.
  const Bytes endsAfterGeneric = {0x30, 0x23, 0x02, 0x01, 0x00, 0x04, 0x06, 'p',  'u',  'b',
                                  'l',  'i',  'c',  0xA4, 0x16, 0x06, 0x03, 0x2B, 0x06, 0x01,
                                  0x40, 0x04, 10,   1,    1,    1,    0x02, 0x01, 0x06};
  ASSERT_EQ(endsAfterGeneric.size(), 29u);
  EXPECT_FALSE(IsForwardedTrap(endsAfterGeneric));
  EXPECT_EQ(MessageVersion(endsAfterGeneric), 0);
  EXPECT_EQ(WholeCommunity(endsAfterGeneric), "public");
  EXPECT_EQ(MarkForwarded(endsAfterGeneric), endsAfterGeneric);

  struct Case {
    std::string name;
    Bytes whole;
    std::size_t markedFrom;  // the shortest cut that shows the mark; npos: none does
  };
  constexpr std::size_t kNever = std::string::npos;
  std::vector<Case> cases;
  for (const testing::TrapEncoding& encoding : LegalTrapEncodings()) {
    const Bytes plain = EncodeTrap(encoding, "cut");
    const Bytes marked = MarkForwarded(plain);
    cases.push_back({encoding.name, plain, kNever});
    cases.push_back({std::string(encoding.name) + "Forwarded", marked, GenericMarkEnd(marked)});
  }
  // The version's mark shows once the PDU's header follows it: 30 L 02 02 00 00 04 06 public
  // A4 L.
  cases.push_back({"ForwardedMarkedByItsVersion",
                   MarkedByItsVersion(EncodeTrap(LegalTrapEncodings().front(), "cut")), 16});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each cut in a block of its own, so that a read past its end is a read past the block.
    for (std::size_t length = 0; length < c.whole.size(); ++length) {
      SCOPED_TRACE(length);
      const Bytes cut(c.whole.begin(), c.whole.begin() + static_cast<std::ptrdiff_t>(length));
      EXPECT_EQ(IsForwardedTrap(cut), length >= c.markedFrom);
      EXPECT_EQ(MarkForwarded(cut), cut);  // no whole trap: left as it is
      const std::optional<std::int64_t> version = MessageVersion(cut);
      EXPECT_TRUE(!version || *version == 0);
      const std::optional<std::string> community = WholeCommunity(cut);
      EXPECT_TRUE(!community || *community == "public");
    }
    EXPECT_EQ(IsForwardedTrap(c.whole), c.markedFrom != kNever);
  }
}

}  // namespace
}  // namespace cvd::receiver
