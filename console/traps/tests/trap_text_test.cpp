#include "console/traps/trap_text.h"

#include <gtest/gtest.h>

namespace {

using namespace cvd::traps;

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

TEST(TrapTextTest, CaseIsIgnoredForAsciiLettersOnly) {
  EXPECT_TRUE(EqualsIgnoringCase("Router-1", "rOUTER-1"));
  EXPECT_FALSE(EqualsIgnoringCase("router", "router1"));
  EXPECT_TRUE(ContainsIgnoringCase("ifIndex=3 ifDescr=ETH0 down", "eth0 DOWN"));
  EXPECT_FALSE(ContainsIgnoringCase("eth0", "eth0 down"));
  EXPECT_TRUE(ContainsIgnoringCase("anything", ""));
  EXPECT_FALSE(EqualsIgnoringCase("\xC3\x84", "\xC3\xA4"));  // not ASCII: compared as bytes
}

}  // namespace
