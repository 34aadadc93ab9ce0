/*
 * Exercises the functions that treat object identifiers and IPv4 addresses as dotted text. Tables
 * of inputs drive validation, ordering and parsing. Validation answers with a bool, while
 * comparison and address parsing are expected to fail with code 1, observed through CodeOf.
 * Addresses are mostly parsed and then written back with ToText, so a mistake in either direction
 * shows.
 */
#include "snmp/oid_text.h"

#include <gtest/gtest.h>

#include <string>

#include "snmp/snmp_ip_address.h"
#include "snmp/tests/test_support.h"

namespace cvd::snmp {
namespace {

using testing::CodeOf;
using testing::OidOfArcs;

// The second arc stops at 39 even under a first arc of 2, so "2.39.5" passes and "2.40" fails. An
// arc may be as large as 4294967295; one more is refused.
TEST(OidText, ValidatesDottedText) {
  struct Case {
    std::string text;
    bool valid;
  } cases[] = {
      {"1.3.6.1.2.1.1.1.0", true},
      {"1.3", true},
      {"0.0", true},
      {"2.39.5", true},
      {OidOfArcs(127), true},
      {"1.3.4294967295", true},
      {"1", false},
      {"3.1", false},
      {"1.40.1", false},
      {"2.40", false},
      {"1.3.", false},
      {".1.3", false},
      {"1..3", false},
      {"", false},
      {OidOfArcs(128), false},
      {"1.3.a", false},
      {"1.3 ", false},
      {"1.3.4294967296", false},
  };
  for (const auto& c : cases) EXPECT_EQ(ValidateOidText(c.text), c.valid) << c.text;
}

// Plain string order would put "10" before "9"; here 10 is the greater arc. A name that is a
// prefix of another sorts first, and results must be exactly -1, 0 or 1.
TEST(OidText, ComparesArcByArcAsNumbers) {
  struct Case {
    const char* a;
    const char* b;
    int result;
  } cases[] = {
      {"1.3.6.1.2", "1.3.6.1.2.1", -1}, {"1.3.6.1.2.1", "1.3.6.1.2", 1},
      {"1.3.6.1.10", "1.3.6.1.9", 1},   {"1.3.6.1.9", "1.3.6.1.10", -1},
      {"1.3.6.1", "1.3.6.1", 0},        {"1.3.6.4294967295", "1.3.6.1", 1},
  };
  for (const auto& c : cases) EXPECT_EQ(CompareOidText(c.a, c.b), c.result) << c.a << " " << c.b;
}

// The malformed text is tried on both sides, since a check of the first operand alone would pass
// half of these.
TEST(OidText, CompareRefusesMalformedText) {
  for (const char* bad : {"1.a", "", "1.3.", "x", "1..3"}) {
    EXPECT_EQ(CodeOf([&] { CompareOidText(bad, "1.3.6"); }), 1) << bad;
    EXPECT_EQ(CodeOf([&] { CompareOidText("1.3.6", bad); }), 1) << bad;
  }
}

TEST(Ipv4Text, ParsesFourDecimalOctets) {
  SnmpIpAddress address;
  ParseIpv4Text("10.0.0.1", address);
  EXPECT_EQ(address.ToText(), "10.0.0.1");
  ParseIpv4Text("255.254.0.99", address);
  EXPECT_EQ(address.octets, (std::array<std::uint8_t, 4>{255, 254, 0, 99}));

  for (const char* bad : {"10.0.0", "10.0.0.256", "10.0.0.1.", "10..0.1", "10.0.0.1x", "",
                          "1.2.3.4.5", "a.b.c.d", "10.0.0.99999999999"}) {
    SnmpIpAddress kept;
    ParseIpv4Text("1.2.3.4", kept);
    EXPECT_EQ(CodeOf([&] { ParseIpv4Text(bad, kept); }), 1) << bad;
    EXPECT_EQ(kept.ToText(), "1.2.3.4") << bad;
  }
}

// Every octet width, at the edges where a digit is added or left out, round-trips.
TEST(Ipv4Text, WritesEveryOctetWithoutLeadingZeros) {
  for (const char* text : {"0.0.0.0", "9.10.99.100", "255.255.255.255", "1.20.205.250",
                           "100.101.109.110", "192.0.2.7"}) {
    SnmpIpAddress address;
    ParseIpv4Text(text, address);
    EXPECT_EQ(address.ToText(), text);
  }
}

TEST(Ipv4Text, OctetsByPositionAndAddition) {
  SnmpIpAddress address;
  ParseIpv4Text("10.0.0.255", address);
  EXPECT_EQ(address.Octet(3), 255);
  address.Octet(0) = 192;
  EXPECT_EQ(CodeOf([&] { address.Octet(4); }), 1);
  EXPECT_EQ(CodeOf([&] { address.Octet(-1); }), 1);
  address.Add(1);
  EXPECT_EQ(address.ToText(), "192.0.1.0");
  address.Add(-2);
  EXPECT_EQ(address.ToText(), "192.0.0.254");
}

}  // namespace
}  // namespace cvd::snmp
