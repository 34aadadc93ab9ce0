/*
 * Pins down the text helpers one by one with small tables of inputs and exact results: names for
 * numbers, the stripping of an OID suffix, comparison ignoring case and local time. The helpers
 * are called directly, so no database or fixture is needed.
 */
#include "console/traps/trap_text.h"

#include <gtest/gtest.h>

namespace cvd::traps {
namespace {

// Numbers outside the known range get a fallback instead of an error: "Unknown" for a generic
// number, "Clear" for a severity. The severity codes do not rise with gravity: 1 is Minor but 2 is
// Information.
TEST(TrapTextTest, NamesOfGenericNumbersAndSeverities) {
  const std::pair<int, const char*> generic[] = {{0, "coldStart"},
                                                 {1, "warmStart"},
                                                 {2, "linkDown"},
                                                 {3, "linkUp"},
                                                 {4, "authenticationFailure"},
                                                 {5, "egpNeighborLoss"},
                                                 {6, "enterpriseSpecific"},
                                                 {-1, "Unknown"},
                                                 {7, "Unknown"}};
  // EXPECT_STREQ compares the characters; EXPECT_EQ on two C strings would compare their
  // addresses.
  for (auto [number, name] : generic) EXPECT_STREQ(GenericTrapName(number), name) << number;

  const std::pair<int, const char*> severity[] = {{0, "Clear"}, {1, "Minor"},   {2, "Information"},
                                                  {3, "Major"}, {4, "Warning"}, {5, "Critical"},
                                                  {6, "Clear"}, {7, "Clear"},   {-1, "Clear"}};
  for (auto [code, name] : severity) EXPECT_STREQ(SeverityName(code), name) << code;
}

TEST(TrapTextTest, OnlyAFinalDotZeroIsStripped) {
  const std::pair<const char*, const char*> cases[] = {
      {"1.3.6.1.4.1.9.0", "1.3.6.1.4.1.9"},
      {"1.3.6.1.4.1.9.10", "1.3.6.1.4.1.9.10"},  // last arc ends in 0: no suffix
      {"1.3.6.1.4.1.9.0.0", "1.3.6.1.4.1.9.0"},  // one suffix at a time
      {"1.3.6.1.4.1.9.00", "1.3.6.1.4.1.9.00"},
      {".0", ""},
      {"0", "0"},
      {"", ""},
  };
  for (auto [in, out] : cases) EXPECT_EQ(StripOidSuffix(in), out) << in;
}

// ContainsIgnoringCase takes the text first and the keyword second; a keyword longer than the text
// is not found, and an empty one always is.
TEST(TrapTextTest, CaseIsIgnoredForAsciiLettersOnly) {
  EXPECT_TRUE(EqualsIgnoringCase("Router-1", "rOUTER-1"));
  EXPECT_FALSE(EqualsIgnoringCase("router", "router1"));
  EXPECT_TRUE(ContainsIgnoringCase("ifIndex=3 ifDescr=ETH0 down", "eth0 DOWN"));
  EXPECT_FALSE(ContainsIgnoringCase("eth0", "eth0 down"));
  EXPECT_TRUE(ContainsIgnoringCase("anything", ""));
  EXPECT_FALSE(EqualsIgnoringCase("\xC3\x84", "\xC3\xA4"));  // not ASCII: compared as bytes
}

// The bias is subtracted once: a zone an hour east of UTC (bias -3600) shows 01:00 at time 0.
TEST(TrapTextTest, LocalTimeIsUtcMinusTheBias) {
  // In the third row, 86400 - 19800 = 66600 seconds, which is 18:30 on the first day. In the last,
  // the negative bias adds five and a half hours and carries the date past midnight.
  struct Case {
    std::int64_t utc;
    std::int32_t bias;
    const char* text;
  } cases[] = {{0, -3600, "1970-01-01 01:00:00"},
               {0, 0, "1970-01-01 00:00:00"},
               {86400, 19800, "1970-01-01 18:30:00"},
               {1700000000, -19800, "2023-11-15 03:43:20"}};
  for (const Case& c : cases) EXPECT_EQ(LocalDateTimeText(c.utc, c.bias), c.text) << c.utc;
}

}  // namespace
}  // namespace cvd::traps
