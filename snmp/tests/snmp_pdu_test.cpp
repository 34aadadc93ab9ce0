/*
 * Checks the SNMP message codec against fixed octets, and the generator of request ids. A request
 * or trap is built field by field, turned into bytes by EncodePdu and read back by DecodeMessage,
 * and the tests compare the bytes, the fields or both. One known GetRequest is the base for
 * malformed input: copies of it are changed, cut or extended, and the resulting error code is
 * compared. The varbind list is tested by index, by cursor and through a copy of the PDU, and the
 * ids both on generators of their own and on the one shared by the process.
 */
#include "snmp/snmp_pdu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <thread>

#include "snmp/request_id.h"
#include "snmp/tests/test_support.h"

namespace cvd::snmp {
namespace {

using testing::Binding;
using testing::Bytes;
using testing::CodeOf;
using testing::Hex;
using testing::ToHex;

// Later tests patch this message by offset, so its layout must stay: 0 outer SEQUENCE, 2 version,
// 5 community, 13 PDU tag, 14 PDU length, 25 varbind list. The lengths nest and all end at the
// last of the 41 octets: 0x27 (39) counts from offset 2, 0x1A (26) from offset 15 and 0x0E (14)
// from offset 27. The request id 03 E9 is 1001.
constexpr const char* kGetRequest =
    "30 27 02 01 00 04 06 70 75 62 6C 69 63 A0 1A 02 02 03 E9 02 01 00 02 01 00 30 0E 30 0C 06 "
    "08 2B 06 01 02 01 01 01 00 05 00";

SnmpPdu Decoded(const Bytes& bytes) {
  SnmpPdu pdu;
  pdu.DecodeMessage(bytes.data(), bytes.size());
  return pdu;
}

SnmpPdu MakeTrap() {
  SnmpPdu trap = testing::TrapV1("public", 17, 3000000000u);  // time-stamp above 2^31
  SnmpVarbind text = Binding("1.3.6.1.4.1.32473.1.1.0", kSyntaxOctetString);
  text.SetValue("disk full");
  trap.AddVarbind(text);
  SnmpVarbind level = Binding("1.3.6.1.4.1.32473.1.2.0", kSyntaxInteger);
  // The setter takes an unsigned value, so -5 goes in as 0xFFFFFFFB; GetInteger has to give it
  // back signed.
  level.SetValue32(static_cast<std::uint32_t>(-5));
  trap.AddVarbind(level);
  return trap;
}

TEST(SnmpPdu, GetRequestEncodesToKnownBytesAndBack) {
  SnmpPdu request;
  request.version = kSnmpVersion1;
  request.community = "public";
  request.pduType = kPduGetRequest;
  request.requestId = 1001;
  request.AddVarbind(Binding("1.3.6.1.2.1.1.1.0", kSyntaxNull));
  EXPECT_EQ(ToHex(request.EncodePdu()), kGetRequest);

  SnmpPdu back = Decoded(Hex(kGetRequest));
  EXPECT_EQ(back.version, 0);
  EXPECT_EQ(back.community, "public");
  EXPECT_EQ(back.pduType, kPduGetRequest);
  EXPECT_EQ(back.requestId, 1001);
  EXPECT_EQ(back.errorStatus, 0);
  EXPECT_EQ(back.errorIndex, 0);
  ASSERT_EQ(back.VarbindCount(), 1u);
  EXPECT_EQ(back.VarbindAt(0)->oid(), "1.3.6.1.2.1.1.1.0");
  EXPECT_EQ(back.VarbindAt(0)->syntax(), kSyntaxNull);
  EXPECT_EQ(back.status, kPduStatusNormal);
}

TEST(SnmpPdu, TrapV1CarriesItsFieldsInTrapOrder) {
  Bytes bytes = MakeTrap().EncodePdu();
  // enterprise, agent address, generic, specific, then the time-stamp as TimeTicks
  EXPECT_NE(ToHex(bytes).find("A4 "), std::string::npos);
  // 81 FD 59 is one sub-identifier in base 128: 1 * 16384 + 125 * 128 + 89 = 32473. The time-stamp
  // 3000000000 is B2 D0 5E 00, whose top bit is set, so a zero octet goes in front and the length
  // is 5; without it the number would read as negative.
  EXPECT_NE(ToHex(bytes).find("06 09 2B 06 01 04 01 81 FD 59 01 40 04 C0 00 02 0A 02 01 06 "
                              "02 01 11 43 05 00 B2 D0 5E 00"),
            std::string::npos)
      << ToHex(bytes);

  SnmpPdu back = Decoded(bytes);
  EXPECT_EQ(back.pduType, kPduTrapV1);
  EXPECT_EQ(back.enterprise, "1.3.6.1.4.1.32473.1");
  EXPECT_EQ(back.agentAddress.ToText(), "192.0.2.10");
  // A v1 trap has no request id or error fields, and the PDU reuses those members: errorStatus
  // holds the generic trap (6), errorIndex the specific one (17) and requestId the time-stamp. The
  // last is a signed 32-bit member, hence the cast before comparing.
  EXPECT_EQ(back.errorStatus, 6);
  EXPECT_EQ(back.errorIndex, 17);
  EXPECT_EQ(static_cast<std::uint32_t>(back.requestId), 3000000000u);
  ASSERT_EQ(back.VarbindCount(), 2u);
  EXPECT_EQ(back.Varbind(0).GetText(), "disk full");
  EXPECT_EQ(back.Varbind(1).GetInteger(), -5);
}

TEST(SnmpPdu, EveryPduTypeDecodesAndOthersAreRefused) {
  for (int type = 0xA0; type <= 0xA8; ++type) {
    SnmpPdu pdu;
    pdu.version = kSnmpVersion2c;
    pdu.community = "c";
    pdu.pduType = static_cast<std::uint8_t>(type);
    // Only the v1 trap encodes an enterprise, and a text that is no OID makes EncodePdu fail, so
    // this type gets a valid one. The three numbers below return for the trap too, though they
    // travel as time-stamp, generic and specific trap.
    if (type == kPduTrapV1) pdu.enterprise = "1.3.6.1.4.1";
    pdu.requestId = 77;
    pdu.errorStatus = 5;
    pdu.errorIndex = 50;
    SnmpPdu back = Decoded(pdu.EncodePdu());
    EXPECT_EQ(back.pduType, type);
    EXPECT_EQ(back.version, 1);
    EXPECT_EQ(back.requestId, 77);
    EXPECT_EQ(back.errorStatus, 5);
    EXPECT_EQ(back.errorIndex, 50);
    EXPECT_EQ(back.VarbindCount(), 0u);
  }
  Bytes bytes = Hex(kGetRequest);
  // Offset 13 is the PDU tag: 2 octets of outer header, 3 of version and 8 of community come
  // before it. 0xA9 is the first value above the accepted range.
  bytes[13] = 0xA9;
  EXPECT_EQ(CodeOf([&] { Decoded(bytes); }), 2);
}

TEST(SnmpPdu, EmptyVarbindListRoundTrips) {
  SnmpPdu pdu;
  pdu.community = "public";
  pdu.pduType = kPduGetNextRequest;
  Bytes bytes = pdu.EncodePdu();
  EXPECT_EQ(ToHex(Bytes(bytes.end() - 2, bytes.end())), "30 00");
  EXPECT_EQ(Decoded(bytes).VarbindCount(), 0u);
}

TEST(SnmpPdu, MalformedDatagramsAreRefused) {
  Bytes get = Hex(kGetRequest);
  // Works on a fresh copy each time, so every case differs from the valid message in a single
  // octet.
  auto changed = [&](std::size_t at, std::uint8_t value) {
    Bytes bytes = get;
    bytes[at] = value;
    return bytes;
  };
  auto trailing = get;
  trailing.push_back(0);
  Bytes cut(get.begin(), get.end() - 1);
  // The same length, 39, written in the long form with four length octets. BER allows it, but this
  // decoder refuses it.
  Bytes longLength = Hex("30 84 00 00 00 27");
  longLength.insert(longLength.end(), get.begin() + 2, get.end());
  // All lengths agree here; the fault is in the OID alone. Its last octet, FF, has the
  // continuation bit set, so the sub-identifier has no end within the four octets.
  Bytes endlessOid =
      Hex("30 1B 02 01 00 04 01 70 A0 13 02 01 01 02 01 00 02 01 00 30 08 30 06 "
          "06 04 2B 86 81 FF");
  // Code 1 is for arguments that are refused as such, here a size above 65,507, the largest UDP
  // payload over IPv4; code 2 is for content that does not parse. An empty datagram counts as
  // content, because its pointer is not null.
  struct Case {
    const char* what;
    Bytes bytes;
    int code;
  } cases[] = {
      {"empty", {}, 2},
      {"65,508 bytes", Bytes(65508, 0x30), 1},
      {"trailing byte", trailing, 2},
      {"truncated", cut, 2},
      {"0x84 length", longLength, 2},
      {"endless OID", endlessOid, 2},
      {"no SEQUENCE", changed(0, 0x31), 2},
      {"version tag 0x41", changed(2, 0x41), 2},
      {"community tag 0x44", changed(5, 0x44), 2},
      {"PDU length short", changed(14, 0x19), 2},
      {"varbind list tag", changed(25, 0x31), 2},
      {"varbind list short", changed(26, 0x0D), 2},
      {"outer length short", changed(1, 0x26), 2},
      {"outer length long", changed(1, 0x28), 2},
      {"community length past the end", changed(6, 0x7F), 2},
  };
  for (const auto& c : cases) {
    // Each datagram in a buffer of its own size, so that the sanitizer build catches any read
    // past its end.
    auto datagram = std::make_unique<std::uint8_t[]>(c.bytes.size());
    std::copy(c.bytes.begin(), c.bytes.end(), datagram.get());
    SnmpPdu pdu;
    EXPECT_EQ(CodeOf([&] { pdu.DecodeMessage(datagram.get(), c.bytes.size()); }), c.code) << c.what;
  }
  SnmpPdu pdu;
  EXPECT_EQ(CodeOf([&] { pdu.DecodeMessage(nullptr, 10); }), 1);
  // Every prefix of a valid message is refused without reading past it.
  for (std::size_t n = 0; n < get.size(); ++n) {
    auto prefix = std::make_unique<std::uint8_t[]>(n);
    std::copy(get.begin(), get.begin() + static_cast<std::ptrdiff_t>(n), prefix.get());
    EXPECT_EQ(CodeOf([&] { pdu.DecodeMessage(prefix.get(), n); }), 2) << n;
  }
}

TEST(SnmpPdu, DamagedMessagesDecodeOrFailWithACode) {
  // Every octet of valid messages set to values that break lengths and tags; each result
  // decodes or throws a library code, and the sanitizer build sees any read past the datagram.
  SnmpPdu trap = MakeTrap();
  SnmpVarbind oid = Binding("1.3.6.1.4.1.32473.1.3.0", kSyntaxObjectId);
  oid.SetValue("1.3.6.1.4.1.9.1");
  trap.AddVarbind(oid);
  SnmpVarbind counter = Binding("1.3.6.1.4.1.32473.1.4.0", kSyntaxCounter64);
  counter.SetValue64(~0ull);
  trap.AddVarbind(counter);
  for (const Bytes& message : {Hex(kGetRequest), trap.EncodePdu()}) {
    // One octet at a time, with the rest intact, so damage to an inner length or tag is reached
    // through valid outer layers.
    for (std::size_t at = 0; at < message.size(); ++at) {
      // As length octets, 0x7F is the longest short form, 0x80 the indefinite form, and 0x81, 0x82
      // and 0x84 announce one, two and four further length octets.
      for (std::uint8_t value : {0x00, 0x01, 0x7F, 0x80, 0x81, 0x82, 0x84, 0xFF}) {
        auto datagram = std::make_unique<std::uint8_t[]>(message.size());
        std::copy(message.begin(), message.end(), datagram.get());
        datagram[at] = value;
        SnmpPdu pdu;
        int code = CodeOf([&] { pdu.DecodeMessage(datagram.get(), message.size()); });
        // -1 means that nothing was thrown: some changes, such as another community letter, still
        // leave a valid message.
        EXPECT_TRUE(code == -1 || code == 1 || code == 2) << at << " " << int(value);
      }
    }
  }
}

TEST(SnmpPdu, DecodeReplacesVarbindsAndKeepsTrapFieldsOfOtherTypes) {
  SnmpPdu pdu = MakeTrap();
  pdu.AddVarbind(Binding("1.3.6.1.2.1.1.3.0", kSyntaxNull));
  pdu.status = kPduStatusUndecodable;
  ASSERT_EQ(pdu.VarbindCount(), 3u);
  Bytes get = Hex(kGetRequest);
  pdu.DecodeMessage(get.data(), get.size());
  EXPECT_EQ(pdu.VarbindCount(), 1u);
  EXPECT_EQ(pdu.status, kPduStatusNormal);
  // A GetRequest carries neither enterprise nor agent address, so decoding it leaves the values of
  // the earlier trap in place. A caller that reuses a PDU must look at pduType before reading
  // them.
  EXPECT_EQ(pdu.enterprise, "1.3.6.1.4.1.32473.1");
  EXPECT_EQ(pdu.agentAddress.ToText(), "192.0.2.10");
}

TEST(SnmpPdu, CommunityStopsAtZeroByte) {
  Bytes bytes =
      Hex("30 24 02 01 01 04 03 70 00 71 A2 1A 02 02 03 E9 02 01 00 02 01 00 30 0E 30 "
          "0C 06 08 2B 06 01 02 01 01 01 00 05 00");
  SnmpPdu pdu = Decoded(bytes);
  // The community is the three octets 70 00 71. The text ends at the zero, but the decoder still
  // steps over all three, or it would not find the PDU tag A2 behind them.
  EXPECT_EQ(pdu.community, "p");
  EXPECT_EQ(pdu.pduType, kPduResponse);
}

TEST(SnmpPdu, OversizedMessagesFailToEncode) {
  SnmpPdu pdu;
  pdu.pduType = kPduSetRequest;
  SnmpVarbind big = Binding("1.3.6.1.4.1.32473.1.1.0", kSyntaxOctetString);
  big.SetValue(Bytes(3000, 'x'));
  pdu.AddVarbind(big);
  EXPECT_NO_THROW(pdu.EncodePdu());
  pdu.AddVarbind(big);  // the list exceeds 4096 bytes
  EXPECT_EQ(CodeOf([&] { pdu.EncodePdu(); }), 1);
  pdu.AddVarbind(big);  // and no longer fits the work buffer
  EXPECT_EQ(CodeOf([&] { pdu.EncodePdu(); }), 8);
  // The second argument empties the list first, so the message is small again and the next checks
  // depend on the enterprise alone.
  pdu.AddVarbind(Binding("1.3.6.1", kSyntaxNull), true);
  pdu.enterprise = "bad";
  EXPECT_NO_THROW(pdu.EncodePdu());  // the enterprise belongs to traps only
  pdu.pduType = kPduTrapV1;
  EXPECT_EQ(CodeOf([&] { pdu.EncodePdu(); }), 2);
}

TEST(SnmpPdu, VarbindAccessByIndexAndIteration) {
  SnmpPdu pdu = MakeTrap();
  // VarbindAt answers an index outside the list with null, while Varbind throws code 1. AddVarbind
  // returns the new size of the list, which is 1 after a replacing add.
  EXPECT_EQ(pdu.VarbindAt(-1), nullptr);
  EXPECT_EQ(pdu.VarbindAt(2), nullptr);
  EXPECT_EQ(CodeOf([&] { pdu.Varbind(2); }), 1);
  EXPECT_EQ(pdu.AddVarbind(Binding("1.3.6.1.2.1.1.3.0", kSyntaxNull)), 3u);
  EXPECT_EQ(pdu.AddVarbind(Binding("1.3.6.1.2.1.1.5.0", kSyntaxNull), true), 1u);

  pdu = MakeTrap();
  std::vector<std::string> seen;
  std::size_t iteration = 0;
  SnmpVarbind out;
  for (bool more = pdu.FirstVarbind(iteration, out); more; more = pdu.NextVarbind(iteration, out)) {
    seen.emplace_back(out.oid());
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"1.3.6.1.4.1.32473.1.1.0", "1.3.6.1.4.1.32473.1.2.0"}));
  // The loop above left the cursor at the end; FirstVarbind sets it back. These overloads return
  // pointers into the PDU's own list, where the ones above copy into out.
  const SnmpVarbind* first = pdu.FirstVarbind(iteration);
  EXPECT_EQ(first, pdu.VarbindAt(0));
  EXPECT_EQ(pdu.NextVarbind(iteration), pdu.VarbindAt(1));
  EXPECT_EQ(pdu.NextVarbind(iteration), nullptr);

  SnmpPdu copy = pdu;
  copy.Varbind(0).SetValue("changed");
  EXPECT_EQ(pdu.Varbind(0).GetText(), "disk full");
}

TEST(RequestIds, StartAt1001AndWrapTo1000) {
  RequestIdGenerator fresh;
  EXPECT_EQ(fresh.Next(), 1001);
  EXPECT_EQ(fresh.Next(), 1002);
  // The argument is the last id used, not the next one. After 2147483646 the sequence goes on at
  // 1000, so 2147483647 is not handed out, and 1000 comes up only after a wrap.
  RequestIdGenerator nearEnd(2147483645);
  EXPECT_EQ(nearEnd.Next(), 2147483646);
  EXPECT_EQ(nearEnd.Next(), 1000);
  EXPECT_EQ(nearEnd.Next(), 1001);
}

TEST(RequestIds, ProcessWideIdsAreUniqueAcrossThreads) {
  constexpr int kThreads = 8;
  constexpr int kPerThread = 5000;
  // Sized before the threads start, and each thread appends only to its own list, so no lock is
  // needed; the lists are read after all joins.
  std::vector<std::vector<std::int32_t>> ids(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&ids, t] {
      for (int i = 0; i < kPerThread; ++i) ids[t].push_back(NextRequestId());
    });
  }
  for (auto& thread : threads) thread.join();
  std::set<std::int32_t> all;
  for (const auto& list : ids) {
    // Within one thread the ids must rise. This holds as long as the shared generator does not
    // wrap, which 40,000 ids from near 1001 are far from doing.
    for (std::size_t i = 1; i < list.size(); ++i) EXPECT_LT(list[i - 1], list[i]);
    all.insert(list.begin(), list.end());
  }
  EXPECT_EQ(all.size(), static_cast<std::size_t>(kThreads * kPerThread));
  EXPECT_GE(*all.begin(), 1001);

  SnmpPdu pdu;
  pdu.TakeNewRequestId();
  // TakeNewRequestId draws from the same shared generator, so with all threads joined it gets the
  // id right after the highest one.
  EXPECT_EQ(pdu.GetRequestId(), *all.rbegin() + 1);
}

}  // namespace
}  // namespace cvd::snmp
